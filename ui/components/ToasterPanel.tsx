import { CircleAlert, CircleCheck, Info } from "lucide-react";
import type { CSSProperties } from "react";
import { Toaster as SonnerToaster } from "sonner";
import { useApp } from "../state/appContext";

// Toasts take the popover colours of the current colour mode, whatever their kind; the icon
// tells the kind.
const popoverColors = {
  "--normal-bg": "var(--popover)",
  "--normal-text": "var(--popover-foreground)",
  "--normal-border": "var(--border)",
} as CSSProperties;

const kindIcons = {
  success: <CircleCheck className="size-4 text-emerald-500" aria-hidden />,
  info: <Info className="size-4 text-app-accent" aria-hidden />,
  error: <CircleAlert className="size-4 text-destructive" aria-hidden />,
};

const toastOptions = { className: "font-sans text-[13px]" };

export function Toaster() {
  const dark = useApp().config.appearance.colorMode === "dark";
  // Both languages run left to right. Said here, the toaster does not ask the page for its
  // computed direction on every render, which after a colour-mode change would restyle the
  // whole page at once instead of in the next frame.
  return (
    <SonnerToaster
      position="bottom-center"
      dir="ltr"
      theme={dark ? "dark" : "light"}
      style={popoverColors}
      icons={kindIcons}
      toastOptions={toastOptions}
    />
  );
}
