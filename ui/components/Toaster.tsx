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

export function Toaster() {
  const dark = useApp().config.appearance.colorMode === "dark";
  return (
    <SonnerToaster
      position="bottom-center"
      theme={dark ? "dark" : "light"}
      style={popoverColors}
      icons={{
        success: <CircleCheck className="size-4 text-emerald-500" aria-hidden />,
        info: <Info className="size-4 text-app-accent" aria-hidden />,
        error: <CircleAlert className="size-4 text-destructive" aria-hidden />,
      }}
      toastOptions={{ className: "font-sans text-[13px]" }}
    />
  );
}
