import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type ComponentType } from "react";
import { useApp } from "../state/appContext";
import { onToasterWanted, toasterListening, toasterWanted, type ToastKind, type ToastOptions } from "./toast";
import type { ToasterPanelProps } from "./ToasterPanel";

type LoadedPanel = { Panel: ComponentType<ToasterPanelProps> } | "failed" | null;

/** The toaster, mounted with its code once the first toast is asked for. */
export function Toaster() {
  const dark = useApp().config.appearance.colorMode === "dark";
  const wanted = useSyncExternalStore(onToasterWanted, toasterWanted);
  const [loaded, setLoaded] = useState<LoadedPanel>(null);
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    import("./ToasterPanel").then(
      (module) => current && setLoaded({ Panel: module.ToasterPanel }),
      () => current && setLoaded("failed"),
    );
    return () => {
      current = false;
    };
  }, [wanted]);
  if (loaded === null) return null;
  if (loaded === "failed") return <PlainToast />;
  return <loaded.Panel dark={dark} />;
}

const plainToastMilliseconds = 4000;

interface PlainToastShown {
  kind: ToastKind;
  text: string;
  options: ToastOptions;
}

// Without its code the toaster still says what it was asked to: the latest toast as a line,
// with its action as a button.
function PlainToast() {
  const [latest, setLatest] = useState<PlainToastShown | null>(null);
  // The toast on screen, read by the callbacks that end it; each one's onClose runs once.
  const shownRef = useRef<PlainToastShown | null>(null);
  const replace = useCallback((next: PlainToastShown | null) => {
    const previous = shownRef.current;
    shownRef.current = next;
    setLatest(next);
    const sameToast = previous?.options.id !== undefined && previous.options.id === next?.options.id;
    if (previous && !sameToast) previous.options.onClose?.();
  }, []);
  useEffect(() => toasterListening((kind, text, options) => replace({ kind, text, options })), [replace]);
  useEffect(() => {
    if (latest === null) return;
    const timer = setTimeout(() => replace(null), latest.options.duration ?? plainToastMilliseconds);
    return () => clearTimeout(timer);
  }, [latest, replace]);
  if (latest === null) return null;
  const { action } = latest.options;
  return (
    <div
      role="status"
      data-toast-kind={latest.kind}
      className="fixed bottom-6 left-1/2 z-[100] flex -translate-x-1/2 items-center gap-3 rounded-lg border bg-popover px-4 py-2 text-[13px] text-popover-foreground"
    >
      {latest.text}
      {action && (
        <button
          type="button"
          className="rounded-md border px-2 py-0.5 font-medium"
          onClick={() => {
            if (shownRef.current !== latest) return;
            action.onPress();
            replace(null);
          }}
        >
          {action.label}
        </button>
      )}
    </div>
  );
}
