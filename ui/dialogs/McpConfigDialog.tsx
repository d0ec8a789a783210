import { Copy } from "lucide-react";
import { toast } from "../components/toast";
import { AppDialog } from "../components/Dialog";
import { primaryButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import { errorText } from "../state/errors";
import type { McpStatus } from "../state/types";
import { McpStatusDot } from "./McpStatusDot";
import { fallbackMcpAddress, fallbackMcpName, mcpConfigText } from "./mcpStatus";

/** The agent-client configuration to paste into an agent's settings, from the polled status. */
export function McpConfigDialog({ open, onClose, status }: { open: boolean; onClose(): void; status: McpStatus | null }) {
  const { t } = useTranslator();
  const text = mcpConfigText(status);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      toast.success(t("copied"));
    } catch (error) {
      toast.error(t("copyFailed", { error: errorText(error) }));
    }
  };
  return (
    <AppDialog open={open} onClose={onClose} width="38rem" closeLabel={t("cancel")} title={t("mcpConfigTitle")}>
      <div className="flex items-center justify-between gap-3 rounded-xl border px-4 py-3">
        <div className="min-w-0">
          <div className="truncate text-sm font-medium">{status?.name || fallbackMcpName}</div>
          <div className="truncate text-xs text-muted-foreground">
            {t("mcpAddress")}: {status?.address || fallbackMcpAddress}
          </div>
        </div>
        <McpStatusDot available={status?.available === true} />
      </div>
      <pre
        data-testid="mcp-config-json"
        className="mt-3 max-h-[18rem] overflow-auto rounded-xl bg-[#111214] p-4 font-mono text-xs leading-5 text-[#e6e8eb] select-text"
      >
        {text}
      </pre>
      <div className="mt-4 flex items-center justify-between gap-3">
        <p className="min-w-0 flex-1 text-xs leading-5 text-destructive">
          {status && !status.available ? status.error || t("mcpUnavailableHint") : ""}
        </p>
        <button type="button" className={primaryButton} onClick={copy}>
          <Copy className="size-4" aria-hidden />
          {t("copy")}
        </button>
      </div>
    </AppDialog>
  );
}
