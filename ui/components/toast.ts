// Toasts are rare, so the toaster's code (sonner) is a chunk of its own that the first toast
// fetches; what is said before the toaster is listening waits for it, in order.

export type ToastKind = "success" | "info" | "error";
type ShowToast = (kind: ToastKind, text: string) => void;

const waiting: { kind: ToastKind; text: string }[] = [];
const wantListeners = new Set<() => void>();
let showNow: ShowToast | null = null;
let wanted = false;

function say(kind: ToastKind, text: string): void {
  if (showNow) {
    showNow(kind, text);
    return;
  }
  waiting.push({ kind, text });
  if (!wanted) {
    wanted = true;
    for (const listener of wantListeners) listener();
  }
}

export const toast = {
  success: (text: string) => say("success", text),
  info: (text: string) => say("info", text),
  error: (text: string) => say("error", text),
};

/** Whether a toast has been asked for, so the toaster must be mounted. */
export function toasterWanted(): boolean {
  return wanted;
}

export function onToasterWanted(listener: () => void): () => void {
  wantListeners.add(listener);
  return () => wantListeners.delete(listener);
}

/** Called by the mounted toaster: shows what waited, then every later toast at once. */
export function toasterListening(show: ShowToast): () => void {
  showNow = show;
  for (const { kind, text } of waiting.splice(0)) show(kind, text);
  return () => {
    if (showNow === show) showNow = null;
  };
}
