import { Copy } from "lucide-react";
import { toast } from "../components/toast";
import { AppDialog } from "../components/Dialog";
import { useTranslator } from "../i18n/useTranslator";
import { errorText } from "../state/errors";
import type { McpStatus } from "../state/types";
import { McpStatusDot } from "./McpStatusDot";
import { fallbackMcpAddress, fallbackMcpName, mcpConfigText } from "./mcpStatus";

/** Clients that start their servers as programs run `velto mcp`; it needs no window and no port. */
const stdioConfigText = `{
  "mcpServers": {
    "velto": {
      "command": "velto",
      "args": ["mcp"]
    }
  }
}`;

const copyButton =
  "absolute top-2 right-2 inline-flex size-7 items-center justify-center rounded-md text-[#9ba1a6] outline-none transition-colors hover:bg-white/10 hover:text-white focus-visible:ring-2 focus-visible:ring-ring/60";

/** One client configuration under its transport's name, with a button that copies it. */
function ConfigBlock({ transport, text, testId }: { transport: string; text: string; testId: string }) {
  const { t } = useTranslator();
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      toast.success(t("copied"));
    } catch (error) {
      toast.error(t("copyFailed", { error: errorText(error) }));
    }
  };
  return (
    <section className="mt-3">
      <h3 className="mb-1 text-xs font-medium text-muted-foreground">{transport}</h3>
      <div className="relative">
        <pre
          data-testid={testId}
          className="max-h-72 overflow-auto rounded-xl bg-[#111214] py-3 pr-11 pl-4 font-mono text-xs leading-[1.125rem] text-[#e6e8eb] select-text"
        >
          {text}
        </pre>
        <button type="button" className={copyButton} aria-label={`${t("copy")} ${transport}`} title={t("copy")} onClick={copy}>
          <Copy className="size-4" aria-hidden />
        </button>
      </div>
    </section>
  );
}

/** The agent-client configurations to paste into an agent's settings: the polled server's and the program's. */
export function McpConfigDialog({ open, onClose, status }: { open: boolean; onClose(): void; status: McpStatus | null }) {
  const { t } = useTranslator();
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
      <ConfigBlock transport={t("mcpHttpHeading")} text={mcpConfigText(status)} testId="mcp-config-json" />
      <ConfigBlock transport={t("mcpStdioHeading")} text={stdioConfigText} testId="mcp-stdio-config-json" />
    </AppDialog>
  );
}
