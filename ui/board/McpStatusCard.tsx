import { Info } from "lucide-react";
import { useEffect, useState } from "react";
import { McpConfigDialog } from "../dialogs/McpConfigDialog";
import { McpStatusDot } from "../dialogs/McpStatusDot";
import { ghostIconButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import { getMcpStatus } from "../state/commands";
import { errorText } from "../state/errors";
import type { McpStatus } from "../state/types";
import { fallbackMcpName, fallbackMcpAddress, failedMcpStatus } from "../dialogs/mcpStatus";

const pollInterval = 5000;

/** The agent server's state at the foot of the sidebar, asked for every five seconds. */
export function McpStatusCard() {
  const { t } = useTranslator();
  const [status, setStatus] = useState<McpStatus | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);

  useEffect(() => {
    let current = true;
    const poll = () => {
      getMcpStatus().then(
        (record) => current && setStatus(record),
        (error: unknown) => current && setStatus(failedMcpStatus(errorText(error))),
      );
    };
    poll();
    const timer = window.setInterval(poll, pollInterval);
    return () => {
      current = false;
      window.clearInterval(timer);
    };
  }, []);

  return (
    <div
      data-testid="mcp-status-card"
      className="mt-2 flex items-center gap-2 rounded-xl border bg-white/70 py-2 pr-1.5 pl-3 shadow-xs dark:bg-white/[0.03]"
    >
      <div className="min-w-0 flex-1">
        <div className="truncate text-xs leading-4 font-medium">{status?.name || fallbackMcpName}</div>
        <div className="mt-0.5 flex items-center gap-1.5 text-[0.6875rem] leading-4 text-muted-foreground">
          <span className="truncate">{status?.address || fallbackMcpAddress}</span>
          <McpStatusDot available={status?.available === true} />
        </div>
      </div>
      <button type="button" className={`${ghostIconButton} size-7`} aria-label={t("mcpInfo")} title={t("mcpInfo")} onClick={() => setDialogOpen(true)}>
        <Info className="size-4" aria-hidden />
      </button>
      <McpConfigDialog open={dialogOpen} onClose={() => setDialogOpen(false)} status={status} />
    </div>
  );
}
