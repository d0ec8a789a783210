import { AppDialog } from "../components/Dialog";
import { useTranslator } from "../i18n/useTranslator";
import type { McpStatus } from "../state/types";
import { McpConfigBlock } from "./McpConfigBlock";
import { McpStatusDot } from "./McpStatusDot";
import { configText, fallbackMcpAddress, fallbackMcpName, mcpConfigText } from "./mcpStatus";
import { useMcpProgramConfig } from "./useMcpProgramConfig";

/** The agent-client configurations to paste into an agent's settings: the polled server's and the program's. */
export function McpConfigDialog({ open, onClose, status }: { open: boolean; onClose(): void; status: McpStatus | null }) {
  const { t } = useTranslator();
  const programConfig = useMcpProgramConfig(open);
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
      {status && !status.available ? (
        <p className="mt-2 text-xs leading-5 text-destructive">{status.error || t("mcpUnavailableHint")}</p>
      ) : null}
      <McpConfigBlock transport={t("mcpHttpHeading")} text={mcpConfigText(status)} testId="mcp-config-json" />
      <McpConfigBlock
        transport={t("mcpStdioHeading")}
        text={programConfig === null ? null : configText(programConfig)}
        testId="mcp-stdio-config-json"
      />
    </AppDialog>
  );
}
