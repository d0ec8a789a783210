import type { FileDropEvent, ShellRgba, VeltoShell } from "./contract";

/** How a test sets up the fake desktop shell. */
export interface FakeShellOptions {
  /** The stored document the loads answer with; the native default when missing. */
  config?: unknown;
  /** Commands that fail, each with the error text it rejects with. */
  failures?: Record<string, string>;
  /** Folders `filter_dirs` knows; every other path counts as a file. */
  folders?: string[];
  /** Families `list_installed_font_families` answers with. */
  fontFamilies?: string[];
  /** Paths the open and save dialogs answer with, one per call; `null` is a cancel. */
  dialogAnswers?: (string | null)[];
  /** Repositories `discover_projects` finds: those at or under the scanned folder. */
  repositories?: { path: string; name: string; branch: string | null }[];
  /** What `repository_states` answers for each folder that is a repository. */
  repositoryStates?: Record<string, unknown>;
  /** What `cached_repository_states` answers: the states the last read kept, by folder. */
  cachedRepositoryStates?: Record<string, unknown>;
  /** Commands whose answers wait until the test calls `release` with their name. */
  held?: string[];
  /** The program `get_mcp_stdio_config` names: "velto" (found on PATH) unless a full path is given. */
  mcpProgram?: string;
}

export interface FakeShellCall {
  name: string;
  args: unknown;
}

/** What a test reads and steers after installing the fake, as `window.__VELTO_FAKE__`. */
export interface FakeShellControl {
  /**
   * The document as the fake "file" holds it. `save_config` replaces it, or with a revision merges
   * the page's changes into it record by record, as the native store does.
   */
  config: unknown;
  failures: Record<string, string>;
  folders: string[];
  fontFamilies: string[];
  dialogAnswers: (string | null)[];
  repositories: { path: string; name: string; branch: string | null }[];
  repositoryStates: Record<string, unknown>;
  cachedRepositoryStates: Record<string, unknown>;
  held: string[];
  mcpProgram: string;
  /** Answers every call of a held command made so far; later calls are held again. */
  release(name: string): void;
  /** Every command and shell call in order, with its arguments. */
  calls: FakeShellCall[];
  windowColors: ShellRgba[];
  webviewColors: ShellRgba[];
  emit(event: string, payload: unknown): void;
  drop(event: FileDropEvent): void;
  /**
   * The fake file's revision: its JSON text without the cards' launch stamps, so every write but
   * a stamp changes it, as the native store's revision does. Being the document itself, it is
   * also where a save with a revision finds the document its change started from.
   */
  revision(): string;
}

declare global {
  interface Window {
    __VELTO_FAKE__?: FakeShellControl;
  }
}

/**
 * Installs a fake `window.__VELTO__` that keeps the document in memory, so that tests can drive
 * the desktop paths of the page without the native program. The function is self-contained
 * (it uses nothing from its module) because browser tests pass its source into the page before
 * any page script runs.
 */
export function installFakeShell(options: FakeShellOptions = {}): FakeShellControl {
  const copy = <T>(value: T): T => (value === undefined ? value : JSON.parse(JSON.stringify(value)));
  const nativeDefault = {
    projects: [],
    categories: [
      { id: "category-1", name: "分类 1" },
      { id: "category-2", name: "分类 2" },
    ],
    editors: [],
    defaultEditorId: null,
    terminals: [{ id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" }],
    defaultTerminalId: "cmd",
    terminal: { kind: "cmd", command: "cmd.exe" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "zh-CN" },
  };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const dropHandlers = new Set<(event: FileDropEvent) => void>();

  const heldAnswers = new Map<string, (() => void)[]>();
  const control: FakeShellControl = {
    config: copy(options.config ?? nativeDefault),
    failures: { ...options.failures },
    folders: [...(options.folders ?? [])],
    fontFamilies: [...(options.fontFamilies ?? [])],
    dialogAnswers: [...(options.dialogAnswers ?? [])],
    repositories: copy(options.repositories ?? []),
    repositoryStates: copy(options.repositoryStates ?? {}),
    cachedRepositoryStates: copy(options.cachedRepositoryStates ?? {}),
    held: [...(options.held ?? [])],
    mcpProgram: options.mcpProgram ?? "velto",
    release(name) {
      const waiting = heldAnswers.get(name) ?? [];
      heldAnswers.delete(name);
      for (const settle of waiting) setTimeout(settle, 0);
    },
    calls: [],
    windowColors: [],
    webviewColors: [],
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(copy(payload));
    },
    drop(event) {
      for (const handler of [...dropHandlers]) handler(copy(event));
    },
    revision: () =>
      JSON.stringify(control.config, function (key, value) {
        return key === "lastOpenedAt" && Array.isArray((this as { presets?: unknown }).presets) ? undefined : value;
      }),
  };

  // A document's text with sorted keys and without the cards' launch stamps: equal texts are the
  // same document to the merge, which takes the later stamp on its own.
  const canonical = (value: unknown): string =>
    JSON.stringify(value, function (key, inner: unknown) {
      if (key === "lastOpenedAt" && Array.isArray((this as { presets?: unknown }).presets)) return undefined;
      if (inner === null || typeof inner !== "object" || Array.isArray(inner)) return inner;
      return Object.fromEntries(Object.entries(inner).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
    }) ?? "";
  const same = (left: unknown, right: unknown) => canonical(left) === canonical(right);

  type Entry = { id: string; lastOpenedAt?: number };
  const withLaterStamp = (entry: Entry, other: Entry | undefined): Entry =>
    other?.lastOpenedAt !== undefined && (entry.lastOpenedAt === undefined || entry.lastOpenedAt < other.lastOpenedAt)
      ? { ...entry, lastOpenedAt: other.lastOpenedAt }
      : entry;
  // One list of records: what the page changed or added is written, what it left alone keeps the
  // file's version (or stays gone), what it deleted goes; records only the file has keep their
  // place after their predecessor there.
  const mergeRecords = (base: Entry[], page: Entry[], file: Entry[]): Entry[] => {
    const baseById = new Map(base.map((entry) => [entry.id, entry]));
    const fileById = new Map(file.map((entry) => [entry.id, entry]));
    const pageIds = new Set(page.map((entry) => entry.id));
    const merged: Entry[] = [];
    for (const entry of page) {
      const stored = fileById.get(entry.id);
      const before = baseById.get(entry.id);
      if (before === undefined || !same(entry, before)) merged.push(withLaterStamp(entry, stored));
      else if (stored !== undefined) merged.push(withLaterStamp(stored, entry));
    }
    let next = 0;
    for (const entry of file) {
      const placed = merged.findIndex((candidate) => candidate.id === entry.id);
      if (placed >= 0) next = placed + 1;
      else if (!baseById.has(entry.id) && !pageIds.has(entry.id)) merged.splice(next++, 0, entry);
    }
    return merged;
  };
  const recordLists = ["projects", "categories", "editors", "terminals"];
  // Every other key is one setting: the page's where it changed it, else the file's.
  const mergeDocuments = (base: Record<string, unknown>, page: Record<string, unknown>, file: Record<string, unknown>) => {
    const merged: Record<string, unknown> = {};
    for (const key of new Set([...Object.keys(page), ...Object.keys(file)])) {
      const [before, mine, theirs] = [base[key], page[key], file[key]];
      if (recordLists.includes(key) && Array.isArray(mine) && Array.isArray(theirs)) {
        merged[key] = mergeRecords(Array.isArray(before) ? before : [], mine, theirs);
      } else {
        const value = same(mine, before) ? theirs : mine;
        if (value !== undefined) merged[key] = value;
      }
    }
    return merged;
  };

  // Answers on a later task, as the real bridge does, so no caller can rely on a synchronous reply.
  const answer = <T>(name: string, args: unknown, result: () => T): Promise<T> => {
    control.calls.push({ name, args: copy(args) });
    return new Promise<T>((resolve, reject) => {
      const settle = () => {
        const failure = control.failures[name];
        if (failure !== undefined) reject(failure);
        else {
          try {
            resolve(result());
          } catch (error) {
            reject(String(error));
          }
        }
      };
      if (control.held.includes(name)) heldAnswers.set(name, [...(heldAnswers.get(name) ?? []), settle]);
      else setTimeout(settle, 0);
    });
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    load_config: () => copy(control.config),
    load_config_with_revision: () => ({ config: copy(control.config), revision: control.revision() }),
    // Without a revision the whole document, as scripts save it; with one, merged as the page's.
    save_config: (args) => {
      if (args.revision === undefined) {
        control.config = copy(args.config);
        return null;
      }
      const base = JSON.parse(String(args.revision)) as Record<string, unknown>;
      control.config = mergeDocuments(base, copy(args.config) as Record<string, unknown>, control.config as Record<string, unknown>);
      return { config: copy(control.config), revision: control.revision() };
    },
    // As the native store: launch stamps are no change, and the file's newer stamps stay.
    save_config_if_unchanged: (args) => {
      if (args.revision !== control.revision()) return { saved: false };
      type Stamped = { projects?: { id: string; lastOpenedAt?: number }[] };
      const stored = new Map(((control.config as Stamped).projects ?? []).map((project) => [project.id, project.lastOpenedAt]));
      const next = copy(args.config) as Stamped;
      for (const project of next.projects ?? []) {
        const stamp = stored.get(project.id);
        if (stamp !== undefined && (project.lastOpenedAt === undefined || project.lastOpenedAt < stamp)) project.lastOpenedAt = stamp;
      }
      control.config = next;
      return { saved: true };
    },
    // As the native command: that one field of the stored card, and the stamp as the reply.
    mark_project_opened: (args) => {
      const projects = (control.config as { projects?: { id: string; lastOpenedAt?: number }[] }).projects ?? [];
      const project = projects.find((entry) => entry.id === args.projectId);
      if (!project) throw `未找到项目: ${String(args.projectId)}`;
      const stamps = projects.map((entry) => entry.lastOpenedAt ?? 0);
      // Strictly increasing, so tests that launch twice within a millisecond still see an order.
      project.lastOpenedAt = Math.max(Date.now(), ...stamps.map((stamp) => stamp + 1));
      return { lastOpenedAt: project.lastOpenedAt };
    },
    export_config: () => null,
    import_config: () => copy(control.config),
    open_in_editor: () => null,
    run_in_terminal: () => null,
    filter_dirs: (args) =>
      (args.paths as string[])
        .filter((path) => control.folders.includes(path))
        .map((path) => ({ path, name: path.split(/[\\/]/).filter(Boolean).pop() ?? path })),
    list_installed_font_families: () => control.fontFamilies.map((family) => ({ family, aliases: [] })),
    get_mcp_status: () => ({
      name: "VELTO MCP",
      available: true,
      address: "localhost:52501",
      url: "http://127.0.0.1:52501/mcp",
      configJson: { mcpServers: { velto: { type: "streamable-http", url: "http://127.0.0.1:52501/mcp" } } },
      error: null,
    }),
    get_mcp_stdio_config: () => ({ mcpServers: { velto: { command: control.mcpProgram, args: ["mcp"] } } }),
    set_window_background_color: () => null,
    // As the native scan: a folder that is a repository is the only one found in it.
    discover_projects: (args) => {
      const folder = String(args.folder).replace(/(?<=.)\/+$/, "");
      const itself = control.repositories.filter((repository) => repository.path === folder);
      const under = control.repositories.filter((repository) => repository.path.startsWith(`${folder}/`));
      return { repositories: copy(itself.length > 0 ? itself : under), truncated: false };
    },
    cancel_discovery: () => null,
    repository_states: (args) => ({
      states: Object.fromEntries(
        (args.paths as string[]).filter((path) => path in control.repositoryStates).map((path) => [path, copy(control.repositoryStates[path])]),
      ),
    }),
    cached_repository_states: (args) => ({
      states: Object.fromEntries(
        (args.paths as string[])
          .filter((path) => path in control.cachedRepositoryStates)
          .map((path) => [path, copy(control.cachedRepositoryStates[path])]),
      ),
    }),
  };

  const shell: VeltoShell = {
    invoke(command, args = {}) {
      const body = commands[command];
      return answer(command, args, () => {
        if (!body) throw `unknown command ${command}`;
        return body(args);
      });
    },
    listen(event, handler) {
      const handlers = listeners.get(event) ?? new Set();
      listeners.set(event, handlers);
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
    getVersion: () => answer("shell:getVersion", null, () => "1.0.1"),
    setWindowBackgroundColor: (color) =>
      answer("shell:setWindowBackgroundColor", color, () => {
        control.windowColors.push([...color]);
      }),
    setWebviewBackgroundColor: (color) =>
      answer("shell:setWebviewBackgroundColor", color, () => {
        control.webviewColors.push([...color]);
      }),
    openDialog: (dialogOptions) => answer("shell:openDialog", dialogOptions, () => control.dialogAnswers.shift() ?? null),
    saveDialog: (dialogOptions) => answer("shell:saveDialog", dialogOptions, () => control.dialogAnswers.shift() ?? null),
    openUrl: (url) => answer("shell:openUrl", url, () => undefined),
    revealItemInDir: (path) => answer("shell:revealItemInDir", path, () => undefined),
    onFileDrop(handler) {
      dropHandlers.add(handler);
      return () => {
        dropHandlers.delete(handler);
      };
    },
  };

  window.__VELTO__ = shell;
  window.__VELTO_FAKE__ = control;
  return control;
}
