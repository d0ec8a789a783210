import { fontChoices, fontLabel, installedFontValue } from "../../appearance/fonts";
import { normalizeAppearance } from "../../appearance/normalize";
import { defaultEditors, defaultTerminals } from "../../state/defaults";
import { allowsAgentLaunch, normalizeConfig } from "../../state/normalize";
import type {
  AppConfig,
  AppearanceConfig,
  EditorPreset,
  FontFamily,
  Platform,
  TerminalConfig,
  TerminalPreset,
} from "../../state/types";

/** The dialog's private copy. */
export interface SettingsCopy {
  editors: EditorPreset[];
  defaultEditorId: string | null;
  terminals: TerminalPreset[];
  defaultTerminalId: string | null;
  appearance: AppearanceConfig; // normalised
  allowAgentLaunch: boolean;
}

const pathPlaceholderArgs = ["{path}"];

/** An editor without arguments could not be told which folder to open. */
export function withDefaultArgs(editor: EditorPreset): EditorPreset {
  if (Array.isArray(editor.args) && editor.args.length > 0) return editor;
  return { ...editor, args: [...pathPlaceholderArgs] };
}

/**
 * Windows only ever runs its two built-in terminals; elsewhere the document's own list, with
 * the system terminal brought back when a document has lost it, so it can always be chosen.
 */
export function settingsTerminalList(config: AppConfig, platform: Platform): TerminalPreset[] {
  if (platform === "windows") return defaultTerminals(platform);
  const terminals = [...config.terminals];
  if (!terminals.some((terminal) => terminal.id === "system")) terminals.unshift(...defaultTerminals(platform));
  return terminals;
}

export function defaultTerminalIn(
  terminals: readonly TerminalPreset[],
  config: AppConfig,
): TerminalPreset | undefined {
  const byId = terminals.find((terminal) => terminal.id === config.defaultTerminalId);
  if (byId) return byId;
  const current = config.terminal;
  const byConfig = terminals.find(
    (terminal) => terminal.kind === current.kind && terminal.command === current.command,
  );
  return byConfig ?? terminals[0];
}

export function initialSettingsCopy(config: AppConfig, platform: Platform): SettingsCopy {
  const stored = config.editors.length > 0 ? config.editors : defaultEditors(platform);
  const editors = stored.map(withDefaultArgs);
  const storedDefault = editors.find((editor) => editor.id === config.defaultEditorId);
  const terminals = settingsTerminalList(config, platform);
  return {
    editors,
    defaultEditorId: storedDefault?.id ?? editors[0]?.id ?? null,
    terminals,
    defaultTerminalId: defaultTerminalIn(terminals, config)?.id ?? null,
    appearance: normalizeAppearance(config.appearance),
    allowAgentLaunch: allowsAgentLaunch(config),
  };
}

/** Executables whose file names say little; they are shown under the product's name. */
const knownExecutableNames: Readonly<Record<string, string>> = {
  code: "VS Code",
  cursor: "Cursor",
  iterm: "iTerm",
  iterm2: "iTerm",
  tabby: "Tabby",
  terminal: "Terminal",
  warp: "Warp",
  zed: "Zed",
};

const appBundleSuffix = /\.app$/i;

/**
 * A macOS bundle is named after the program, while the binary inside it often is not
 * (Electron), so the bundle's name wins over the last path piece.
 */
export function executableDisplayName(path: string): string {
  const pieces = path.split(/[/\\]/).filter((piece) => piece !== "");
  const piece = pieces.find((candidate) => appBundleSuffix.test(candidate)) ?? pieces.at(-1) ?? "Editor";
  const withoutBundle = piece.replace(appBundleSuffix, "");
  const dot = withoutBundle.lastIndexOf(".");
  const base = dot < 0 ? withoutBundle : withoutBundle.slice(0, dot);
  const key = base.toLowerCase();
  return Object.hasOwn(knownExecutableNames, key) ? knownExecutableNames[key]! : base;
}

/** The proposed macOS editors run from these bundles, which is what the user recognises. */
const macEditorBundles: Readonly<Record<string, string>> = {
  code: "/Applications/Visual Studio Code.app",
  cursor: "/Applications/Cursor.app",
  zed: "/Applications/Zed.app",
};

export function editorLocationText(command: string, platform: Platform): string {
  if (platform === "macos" && Object.hasOwn(macEditorBundles, command)) return macEditorBundles[command]!;
  return command;
}

export function platformTerminalName(platform: Platform): string {
  switch (platform) {
    case "windows":
      return "Windows Terminal";
    case "linux":
      return "GNOME Terminal";
    default:
      return "Terminal";
  }
}

/** What a terminal row shows as its name: a translation key for the built-in names, else the name itself. */
export function terminalName(
  terminal: TerminalPreset,
): { key: "systemDefaultTerminal" | "customTerminal" } | { text: string } {
  if (terminal.id === "system" || terminal.name === "系统默认终端") return { key: "systemDefaultTerminal" };
  if (terminal.id === "legacy-terminal" && terminal.name === "自定义终端") return { key: "customTerminal" };
  return { text: terminal.name };
}

/** Only a custom terminal runs a program of the user's; the others are found by their kind. */
export function terminalConfigOf(terminal: TerminalPreset | undefined): TerminalConfig {
  const kind = terminal?.kind || "system";
  return { kind, command: kind === "custom" ? (terminal?.command ?? "") : "" };
}

export function formatByteSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/**
 * The document the dialog opened with, its lists and appearance replaced by the dialog's copy.
 * Saved with that document's revision, it changes only what the copy changed.
 */
export function appliedDocument(config: AppConfig, copy: SettingsCopy, platform: Platform): AppConfig {
  const terminal =
    copy.terminals.find((candidate) => candidate.id === copy.defaultTerminalId) ??
    copy.terminals[0] ??
    defaultTerminals(platform)[0]!;
  const document: AppConfig = {
    ...config,
    editors: copy.editors.map(withDefaultArgs),
    defaultEditorId: copy.defaultEditorId,
    terminals: copy.terminals,
    defaultTerminalId: terminal.id,
    terminal: terminalConfigOf(terminal),
    appearance: copy.appearance,
    mcp: { ...config.mcp, allowAgentLaunch: copy.allowAgentLaunch },
  };
  if (copy.defaultEditorId === null) delete document.defaultEditorId;
  // Left out while off, so the document reads the same to an older Velto.
  if (!copy.allowAgentLaunch) delete document.mcp;
  return document;
}

/** Bytes of the compact JSON that applying would save; the backup tab shows it as the file's size. */
export function savedSize(config: AppConfig, copy: SettingsCopy, platform: Platform): number {
  const saved = normalizeConfig(appliedDocument(config, copy, platform), platform);
  return new TextEncoder().encode(JSON.stringify(saved)).length;
}

export function exportFileName(nowMs: number): string {
  return `velto-config-${Math.floor(nowMs / 1000)}.json`;
}

export interface FontOption {
  value: string;
  label: string;
}

const familyCollator = new Intl.Collator("zh-Hans-CN");

/** The native order follows the font files; users look for a family by its name. */
export function installedFamilies(records: readonly FontFamily[]): string[] {
  return records
    .map((record) => record.family.trim())
    .filter((family) => family !== "")
    .sort(familyCollator.compare);
}

/**
 * Options of the font selector in order; `systemLabel` is the translated `systemFont`. A stored
 * font that is no longer offered (uninstalled, or written by hand) stays selectable first, so
 * opening the dialog never silently changes it.
 */
export function fontOptions(families: readonly string[], interfaceFont: string, systemLabel: string): FontOption[] {
  const [geist, system] = fontChoices;
  const options: FontOption[] = [
    { value: geist!.value, label: geist!.label },
    { value: system!.value, label: systemLabel },
    ...families.map((family) => ({ value: installedFontValue(family), label: family })),
  ];
  if (!options.some((option) => option.value === interfaceFont)) {
    options.unshift({ value: interfaceFont, label: fontLabel(interfaceFont) });
  }
  return options;
}

export function addEditor(copy: SettingsCopy, path: string): SettingsCopy {
  const editor: EditorPreset = {
    id: crypto.randomUUID(),
    name: executableDisplayName(path),
    command: path,
    args: [...pathPlaceholderArgs],
  };
  return { ...copy, editors: [editor, ...copy.editors], defaultEditorId: copy.defaultEditorId ?? editor.id };
}

export function chooseEditorExecutable(copy: SettingsCopy, editorId: string, path: string): SettingsCopy {
  return {
    ...copy,
    editors: copy.editors.map((editor) =>
      editor.id === editorId
        ? withDefaultArgs({ ...editor, name: executableDisplayName(path), command: path })
        : editor,
    ),
  };
}

export function deleteEditor(copy: SettingsCopy, editorId: string): SettingsCopy {
  const editors = copy.editors.filter((editor) => editor.id !== editorId);
  const defaultEditorId = copy.defaultEditorId === editorId ? (editors[0]?.id ?? null) : copy.defaultEditorId;
  return { ...copy, editors, defaultEditorId };
}

export function setDefaultEditor(copy: SettingsCopy, editorId: string): SettingsCopy {
  return { ...copy, defaultEditorId: editorId };
}

export function addTerminal(copy: SettingsCopy, path: string): SettingsCopy {
  const terminal: TerminalPreset = {
    id: crypto.randomUUID(),
    name: executableDisplayName(path),
    kind: "custom",
    command: path,
  };
  return {
    ...copy,
    terminals: [terminal, ...copy.terminals],
    defaultTerminalId: copy.defaultTerminalId ?? terminal.id,
  };
}

function isCustomTerminal(terminal: TerminalPreset, terminalId: string): boolean {
  return terminal.id === terminalId && terminal.kind === "custom";
}

/** Built-in terminals are found by kind; giving one a program would turn it into a custom one. */
export function chooseTerminalExecutable(copy: SettingsCopy, terminalId: string, path: string): SettingsCopy {
  if (!copy.terminals.some((terminal) => isCustomTerminal(terminal, terminalId))) return copy;
  return {
    ...copy,
    terminals: copy.terminals.map((terminal) =>
      isCustomTerminal(terminal, terminalId)
        ? { ...terminal, name: executableDisplayName(path), command: path }
        : terminal,
    ),
  };
}

/** The system terminal always stays, so a document outside Windows keeps one that works. */
export function deleteTerminal(copy: SettingsCopy, terminalId: string): SettingsCopy {
  if (!copy.terminals.some((terminal) => isCustomTerminal(terminal, terminalId))) return copy;
  const terminals = copy.terminals.filter((terminal) => !isCustomTerminal(terminal, terminalId));
  const defaultTerminalId =
    copy.defaultTerminalId === terminalId
      ? ((terminals.find((terminal) => terminal.kind === "system") ?? terminals[0])?.id ?? null)
      : copy.defaultTerminalId;
  return { ...copy, terminals, defaultTerminalId };
}

export function setDefaultTerminal(copy: SettingsCopy, terminalId: string): SettingsCopy {
  return { ...copy, defaultTerminalId: terminalId };
}
