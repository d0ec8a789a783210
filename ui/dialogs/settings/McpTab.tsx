import { useTranslator } from "../../i18n/useTranslator";
import type { McpStatus } from "../../state/types";
import { McpStatusDot } from "../McpStatusDot";
import { fallbackMcpAddress, fallbackMcpName } from "../mcpStatus";
import { SectionHeader } from "./settingsLayout";

/** The agent server as it answered when the dialog opened; null until then, or when it could not be asked. */
export function McpTab({ status }: { status: McpStatus | null }) {
  const { t } = useTranslator();
  const available = status?.available === true;
  return (
    <section>
      <SectionHeader title={t("mcp")} />
      <div data-testid="settings-mcp-card" className="rounded-xl border px-4 py-3">
        <div className="flex items-center justify-between gap-3">
          <div className="min-w-0">
            <div className="truncate text-sm font-medium">{status?.name || fallbackMcpName}</div>
            <div className="truncate text-xs text-muted-foreground">{status?.address || fallbackMcpAddress}</div>
          </div>
          <div className="flex shrink-0 items-center gap-2 text-xs text-muted-foreground">
            <span aria-hidden>{t(available ? "mcpAvailable" : "mcpUnavailable")}</span>
            <McpStatusDot available={available} />
          </div>
        </div>
        {status?.error && <p className="mt-2 truncate text-xs text-destructive" title={status.error}>{status.error}</p>}
      </div>
    </section>
  );
}
