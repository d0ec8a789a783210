import { Switch } from "radix-ui";
import { useId } from "react";
import { useTranslator } from "../../i18n/useTranslator";
import type { McpStatus } from "../../state/types";
import { McpConfigBlock } from "../McpConfigBlock";
import { McpStatusDot } from "../McpStatusDot";
import { configText, fallbackMcpAddress, fallbackMcpName, mcpConfigText } from "../mcpStatus";
import { useMcpProgramConfig } from "../useMcpProgramConfig";
import type { CopyTabProps } from "./settingsCopyProps";
import { SectionHeader } from "./settingsLayout";

interface McpTabProps extends Pick<CopyTabProps, "copy" | "onChange"> {
  /** The agent server as it answered when the dialog opened; null until then, or when it could not be asked. */
  status: McpStatus | null;
}

/** The agent server's state, whether agents may launch the cards, and what to paste into an agent client. */
export function McpTab({ status, copy, onChange }: McpTabProps) {
  const { t } = useTranslator();
  const ids = useId();
  const programConfig = useMcpProgramConfig(true);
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
      <div className="mt-3 flex items-start justify-between gap-4 rounded-xl border px-4 py-3">
        <div className="min-w-0">
          <label htmlFor={`${ids}-launch`} className="block text-sm font-medium">
            {t("allowAgentLaunch")}
          </label>
          <p id={`${ids}-launch-hint`} className="mt-1 text-xs text-muted-foreground">
            {t("allowAgentLaunchHint")}
          </p>
        </div>
        <Switch.Root
          id={`${ids}-launch`}
          data-testid="allow-agent-launch"
          aria-describedby={`${ids}-launch-hint`}
          checked={copy.allowAgentLaunch}
          onCheckedChange={(checked) => onChange((latest) => ({ ...latest, allowAgentLaunch: checked }))}
          className="relative mt-0.5 inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-black/15 outline-none transition-colors focus-visible:ring-3 focus-visible:ring-app-accent-soft data-[state=checked]:bg-app-accent dark:bg-white/20 dark:data-[state=checked]:bg-app-accent"
        >
          <Switch.Thumb className="block size-4 translate-x-0.5 rounded-full bg-white shadow-sm transition-transform data-[state=checked]:translate-x-[1.125rem]" />
        </Switch.Root>
      </div>
      <div className="mt-6">
        <SectionHeader title={t("mcpConfigTitle")} />
        <McpConfigBlock transport={t("mcpHttpHeading")} text={mcpConfigText(status)} testId="settings-mcp-config-json" />
        <McpConfigBlock
          transport={t("mcpStdioHeading")}
          text={programConfig === null ? null : configText(programConfig)}
          testId="settings-mcp-stdio-config-json"
        />
      </div>
    </section>
  );
}
