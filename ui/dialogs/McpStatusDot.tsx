import { useTranslator } from "../i18n/useTranslator";

/** Green while the agent server is available, red otherwise (also before the first answer). */
export function McpStatusDot({ available }: { available: boolean }) {
  const { t } = useTranslator();
  return (
    <span
      role="img"
      aria-label={t(available ? "mcpAvailable" : "mcpUnavailable")}
      data-available={available}
      className={`inline-block size-1.5 shrink-0 rounded-full ${
        available ? "bg-emerald-500 shadow-[0_0_0_3px_rgba(16,185,129,0.16)]" : "bg-red-500 shadow-[0_0_0_3px_rgba(239,68,68,0.14)]"
      }`}
    />
  );
}
