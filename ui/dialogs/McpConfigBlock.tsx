import { Copy } from "lucide-react";
import { toast } from "../components/toast";
import { useTranslator } from "../i18n/useTranslator";
import { errorText } from "../state/errors";

const copyButton =
  "absolute top-2 right-2 inline-flex size-7 items-center justify-center rounded-md text-[#9ba1a6] outline-none transition-colors hover:bg-white/10 hover:text-white focus-visible:ring-2 focus-visible:ring-ring/60 disabled:pointer-events-none disabled:opacity-40";

/**
 * One agent-client configuration under its transport's name, with a button that copies it; `text`
 * null while it is still being asked for, with nothing to copy yet.
 */
export function McpConfigBlock({ transport, text, testId }: { transport: string; text: string | null; testId: string }) {
  const { t } = useTranslator();
  const copy = async () => {
    if (text === null) return;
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
          aria-busy={text === null}
          className="min-h-[2.625rem] max-h-72 overflow-auto rounded-xl bg-[#111214] py-3 pr-11 pl-4 font-mono text-xs leading-[1.125rem] text-[#e6e8eb] select-text"
        >
          {text}
        </pre>
        <button
          type="button"
          className={copyButton}
          aria-label={`${t("copy")} ${transport}`}
          title={t("copy")}
          disabled={text === null}
          onClick={copy}
        >
          <Copy className="size-4" aria-hidden />
        </button>
      </div>
    </section>
  );
}
