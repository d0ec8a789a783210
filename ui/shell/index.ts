// The page side of the desktop shell: the one module that reaches `window.__VELTO__`.
import type {
  FileDropEvent,
  OpenDialogOptions,
  SaveDialogOptions,
  ShellRgba,
  VeltoShell,
} from "./contract";

export type { DialogFilter, FileDropEvent, OpenDialogOptions, SaveDialogOptions, ShellRgba } from "./contract";

function nativeShell(): VeltoShell | undefined {
  return typeof window === "undefined" ? undefined : window.__VELTO__;
}

/** True inside the Velto window, where the shell defined its marker before the page loaded. */
export function isDesktopApp(): boolean {
  return nativeShell() !== undefined;
}

function requireShell(): VeltoShell {
  const shell = nativeShell();
  if (!shell) throw new Error("The Velto desktop shell is not available");
  return shell;
}

/** Runs a native command; rejects with the command's error text unchanged. */
export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return (await requireShell().invoke(command, args)) as T;
}

/** Subscribes to a native event; outside the desktop shell nothing is ever delivered. */
export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const shell = nativeShell();
  return shell ? shell.listen(event, handler) : () => undefined;
}

export function appVersion(): Promise<string> {
  return requireShell().getVersion();
}

/** Colours the window, then its web view, so no other colour shows at the edges or on resize. */
export async function setWindowBackground(color: ShellRgba): Promise<void> {
  const shell = requireShell();
  await shell.setWindowBackgroundColor(color);
  await shell.setWebviewBackgroundColor(color);
}

export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return requireShell().openDialog(options);
}

export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return requireShell().saveDialog(options);
}

export function openUrl(url: string): Promise<void> {
  return requireShell().openUrl(url);
}

export function revealItemInDir(path: string): Promise<void> {
  return requireShell().revealItemInDir(path);
}

/** Subscribes to files dragged onto the window; outside the desktop shell there are none. */
export function onFileDrop(handler: (event: FileDropEvent) => void): () => void {
  const shell = nativeShell();
  return shell ? shell.onFileDrop(handler) : () => undefined;
}

/** Puts text on the system clipboard; rejects with the reason when it is refused. */
export function writeClipboardText(text: string): Promise<void> {
  return navigator.clipboard.writeText(text);
}
