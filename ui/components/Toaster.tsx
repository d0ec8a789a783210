import { useEffect, useState, useSyncExternalStore, type ComponentType } from "react";
import { useApp } from "../state/appContext";
import { onToasterWanted, toasterListening, toasterWanted, type ToastKind } from "./toast";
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

// Without its code the toaster still says what it was asked to: the latest toast as a line.
function PlainToast() {
  const [latest, setLatest] = useState<{ kind: ToastKind; text: string } | null>(null);
  useEffect(() => toasterListening((kind, text) => setLatest({ kind, text })), []);
  useEffect(() => {
    if (latest === null) return;
    const timer = setTimeout(() => setLatest(null), plainToastMilliseconds);
    return () => clearTimeout(timer);
  }, [latest]);
  if (latest === null) return null;
  return (
    <div
      role="status"
      data-toast-kind={latest.kind}
      className="fixed bottom-6 left-1/2 z-[100] -translate-x-1/2 rounded-lg border bg-popover px-4 py-2 text-[13px] text-popover-foreground"
    >
      {latest.text}
    </div>
  );
}
