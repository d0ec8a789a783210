/**
 * The contract between the page and the native window shell.
 *
 * Inside the Velto window the shell defines `window.__VELTO__` before any page script runs; its
 * presence is what tells the page that it runs on the desktop. Everything the page needs from the
 * native side goes through this one object, and only `ui/shell/` touches it.
 *
 * Conventions for the native implementation:
 * - Every method that returns a Promise settles exactly once. A rejection carries a plain
 *   string: the native error text, unchanged (for commands: the exact text of the command's
 *   error, e.g. "配置文件解析失败: expected value at line 1 column 7").
 * - Values cross the bridge as JSON: arguments are JSON objects, results JSON values, and a
 *   command without a result resolves with `null`.
 * - Callbacks registered through `listen` and `onFileDrop` are called on the page's thread, in
 *   the order the native side emitted the events, until the returned function is called.
 *   Calling that function twice is harmless.
 */
export interface VeltoShell {
  /**
   * Runs a command of the native command table with a JSON object of named arguments (camelCase
   * keys). Resolves with the command's JSON result, `null` when it has none. Rejects with the
   * command's error text, or with the shell's own text for an unknown command or for an argument
   * that is missing or cannot be read as its type (naming the command and the argument).
   */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;

  /**
   * Subscribes to a named native event, e.g. "velto-config-updated" (sent to every window after
   * anyone but the window itself changed the stored file) or "velto-agent-change" (sent just
   * before it when an agent's tool made the change). The handler receives the event's JSON
   * payload. Returns the function that ends the subscription.
   */
  listen(event: string, handler: (payload: unknown) => void): () => void;

  /** The application version, "1.0.1" for this release. */
  getVersion(): Promise<string>;

  /** Sets the current window's background colour; channels 0 to 255. */
  setWindowBackgroundColor(color: ShellRgba): Promise<void>;

  /** Sets the background colour of the web view that shows the page; channels 0 to 255. */
  setWebviewBackgroundColor(color: ShellRgba): Promise<void>;

  /**
   * Shows the native open dialog for one file or, with `directory`, one folder. Resolves with the
   * chosen absolute path, or `null` when the user cancels. Rejects with a text when the dialog
   * cannot be shown.
   */
  openDialog(options: OpenDialogOptions): Promise<string | null>;

  /**
   * Shows the native save dialog. Resolves with the chosen absolute path, or `null` when the
   * user cancels. The shell does not create the file.
   */
  saveDialog(options: SaveDialogOptions): Promise<string | null>;

  /** Opens a URL with the system's default handler (browser, mail program and so on). */
  openUrl(url: string): Promise<void>;

  /** Shows the item at an absolute path selected in its folder in the system file manager. */
  revealItemInDir(path: string): Promise<void>;

  /**
   * Subscribes to files and folders dragged from outside onto the main window. Returns the
   * function that ends the subscription.
   */
  onFileDrop(handler: (event: FileDropEvent) => void): () => void;
}

/** Red, green, blue and alpha, each an integer from 0 to 255. */
export type ShellRgba = [number, number, number, number];

/** A filter of a file dialog: a name shown to the user and extensions without the dot. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  /** Choose a folder instead of a file. */
  directory?: boolean;
  /** Shown only for files; an empty or missing list allows every file. */
  filters?: DialogFilter[];
  /** The dialog's title; the system's own title when missing. */
  title?: string;
  /**
   * The folder the dialog opens at: an absolute path, or "~" for the user's home folder (which
   * the page cannot know); the system's choice when missing.
   */
  startFolder?: string;
}

export interface SaveDialogOptions {
  /** The file name proposed in the dialog, e.g. "velto-config-1767225600.json". */
  defaultName?: string;
  filters?: DialogFilter[];
  title?: string;
}

/** Where the pointer is, in CSS pixels of the page's viewport. */
export interface DropPosition {
  x: number;
  y: number;
}

/**
 * A drag from outside the window: "enter" when dragged items first come over the window (with
 * their absolute paths where the system tells them before the drop, else an empty list), "over"
 * while they move, "drop" when released (with their absolute paths, in the order the system
 * gives them), "leave" when they leave the window or the drag is cancelled.
 */
export type FileDropEvent =
  | { type: "enter"; paths: string[]; position: DropPosition }
  | { type: "over"; position: DropPosition }
  | { type: "drop"; paths: string[]; position: DropPosition }
  | { type: "leave" };

declare global {
  interface Window {
    __VELTO__?: VeltoShell;
  }
}
