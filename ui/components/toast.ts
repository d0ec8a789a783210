// Toasts are rare, so the toaster's code (sonner) is a chunk of its own that the first toast
// fetches; what is said before the toaster is listening waits for it, in order.

export type ToastKind = "success" | "info" | "error";

export interface ToastAction {
  label: string;
  /** Called on a press; the toast then closes. */
  onPress(): void;
}

export interface ToastOptions {
  /** Showing a toast with the id of one still shown replaces that one in place. */
  id?: string;
  /** How long the toast stays, in milliseconds; the toaster's own default when missing. */
  duration?: number;
  action?: ToastAction;
  /**
   * Called once when the toast goes: timed out, closed by the user or by its action, or pushed
   * out by a later toast where only one is shown. Of a toast replaced through its id only the
   * newest one's is called.
   */
  onClose?(): void;
}

interface ToastRequest {
  kind: ToastKind;
  text: string;
  options: ToastOptions;
}

type ShowToast = (kind: ToastKind, text: string, options: ToastOptions) => void;

const waiting: ToastRequest[] = [];
const wantListeners = new Set<() => void>();
let showNow: ShowToast | null = null;
let wanted = false;

function say(request: ToastRequest): void {
  if (showNow) {
    showNow(request.kind, request.text, request.options);
    return;
  }
  const { id } = request.options;
  const replaced = id === undefined ? -1 : waiting.findIndex((entry) => entry.options.id === id);
  if (replaced >= 0) waiting[replaced] = request;
  else waiting.push(request);
  if (!wanted) {
    wanted = true;
    for (const listener of wantListeners) listener();
  }
}

export const toast = {
  success: (text: string, options: ToastOptions = {}) => say({ kind: "success", text, options }),
  info: (text: string, options: ToastOptions = {}) => say({ kind: "info", text, options }),
  error: (text: string, options: ToastOptions = {}) => say({ kind: "error", text, options }),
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
  for (const { kind, text, options } of waiting.splice(0)) show(kind, text, options);
  return () => {
    if (showNow === show) showNow = null;
  };
}
