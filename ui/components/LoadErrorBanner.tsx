import { CircleAlert } from "lucide-react";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";

/**
 * Stays on screen while the stored document cannot be loaded, so the user knows why changes are
 * not saved; it goes away as soon as a load succeeds.
 */
export function LoadErrorBanner() {
  const { loadError } = useApp();
  const { t } = useTranslator();
  if (loadError === null) return null;
  return (
    <div
      role="alert"
      className="fixed top-3 left-1/2 z-50 flex w-[min(40rem,calc(100%-3rem))] -translate-x-1/2 items-start gap-2 rounded-lg border border-destructive/40 bg-popover px-3 py-2 text-sm text-destructive shadow-lg"
    >
      <CircleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
      <span className="break-all">{t("loadConfigFailed", { error: loadError })}</span>
    </div>
  );
}
