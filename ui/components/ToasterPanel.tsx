import { CircleAlert, CircleCheck, Info } from "lucide-react";
import { useEffect, type CSSProperties } from "react";
import { toast as sonnerToast, Toaster as SonnerToaster } from "sonner";
import { toasterListening, type ToastKind, type ToastOptions } from "./toast";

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

// An action (an agent's change's Undo) takes the accent, as the window's primary buttons do,
// rather than sonner's inverted text colour, which glares in the dark mode.
const toastOptions = {
  className: "font-sans text-[13px]",
  actionButtonStyle: { background: "var(--app-accent)", color: "#fff" },
};

// Sonner tells of a toast's end through two callbacks and not at all when its action closes it;
// the page hears of it once, whichever way it ends.
function showToast(kind: ToastKind, text: string, { id, duration, action, onClose }: ToastOptions) {
  let open = true;
  const close = () => {
    if (!open) return;
    open = false;
    onClose?.();
  };
  sonnerToast[kind](text, {
    id,
    duration,
    action: action && {
      label: action.label,
      onClick: () => {
        action.onPress();
        close();
      },
    },
    onAutoClose: close,
    onDismiss: close,
  });
}

export interface ToasterPanelProps {
  dark: boolean;
}

export function ToasterPanel({ dark }: ToasterPanelProps) {
  // Sonner's own toaster, a child, subscribes first, so nothing said here is lost.
  useEffect(() => toasterListening(showToast), []);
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
