import { normalizeAppearance } from "../appearance/normalize";
import { defaultCategories, defaultConfig, defaultTerminals } from "./defaults";
import { detectPlatform } from "./platform";
import {
  firstOfEachId,
  isRecord,
  repairCategory,
  repairEditor,
  repairList,
  repairProject,
  repairTerminal,
  textOf,
} from "./repairRecords";
import type { AppConfig, EditorPreset, Platform, Project, ProjectCategory, TerminalPreset } from "./types";

type Loose = Record<string, unknown>;

function asRecord(value: unknown): Loose {
  return isRecord(value) ? value : {};
}

function isBlank(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

/** Editors that cannot start on Windows under these names: the macOS and Linux defaults. */
const unlaunchableOnWindows = new Set(["zed", "code", "cursor"]);

export function dropUnlaunchableEditors(editors: EditorPreset[]): EditorPreset[] {
  return editors.filter(
    (editor) =>
      !unlaunchableOnWindows.has(typeof editor?.command === "string" ? editor.command.trim().toLowerCase() : ""),
  );
}

function normalizeTerminals(input: Loose, platform: Platform): TerminalPreset[] {
  if (platform === "windows") return defaultTerminals(platform);
  const stored = firstOfEachId(repairList(input.terminals, repairTerminal));
  if (stored.length > 0) return stored;
  const terminals = defaultTerminals(platform);
  // Documents from before the terminal list kept a custom terminal only in `terminal`.
  const legacy = asRecord(input.terminal);
  if (legacy.kind === "custom" && !isBlank(legacy.command)) {
    terminals.unshift({ id: "legacy-terminal", name: "自定义终端", kind: "custom", command: legacy.command as string });
  }
  return terminals;
}

function pickDefaultTerminal(terminals: TerminalPreset[], input: Loose): TerminalPreset {
  const defaultId = textOf(input.defaultTerminalId);
  const byId = terminals.find((terminal) => terminal.id === defaultId);
  if (byId) return byId;
  const current = asRecord(input.terminal);
  const byConfig = terminals.find(
    (terminal) => terminal.kind === current.kind && terminal.command === current.command,
  );
  return byConfig ?? terminals[0]!;
}

function normalizeProjects(stored: unknown, categories: ProjectCategory[]): Project[] {
  const categoryIds = new Set(categories.map((category) => category.id));
  return repairList(stored, repairProject).map((project) => {
    const categoryId = project.categoryId;
    if (typeof categoryId !== "string" || categoryId === "" || !categoryIds.has(categoryId)) {
      delete project.categoryId;
    }
    return project;
  });
}

/** Whether the user let agents launch cards; anything but a stored `true` is off. */
export function allowsAgentLaunch(config: AppConfig): boolean {
  return asRecord(config.mcp).allowAgentLaunch === true;
}

/**
 * Brings any loaded or edited document into the shape every screen relies on: terminals never
 * empty, `defaultTerminalId` naming one of them, `terminal` mirroring it, references to missing
 * editors and categories removed, and the appearance complete. Unknown keys pass through.
 * Whatever the input, it never throws: records the screens could not read are repaired or left
 * out (see repairRecords), so one bad record cannot blank the window.
 */
export function normalizeConfig(document: unknown, platform: Platform = detectPlatform()): AppConfig {
  const input = asRecord(document);

  const categories = Array.isArray(input.categories) ? repairList(input.categories, repairCategory) : defaultCategories();

  const terminals = normalizeTerminals(input, platform);
  const defaultTerminal = pickDefaultTerminal(terminals, input);

  let editors = repairList(input.editors, repairEditor);
  if (platform === "windows") editors = dropUnlaunchableEditors(editors);
  const defaultEditorId = textOf(input.defaultEditorId);
  const keepsDefaultEditor = defaultEditorId !== undefined && editors.some((editor) => editor.id === defaultEditorId);

  const result: AppConfig = {
    ...defaultConfig(platform),
    ...input,
    categories,
    editors,
    defaultEditorId,
    terminals,
    defaultTerminalId: defaultTerminal.id,
    terminal: { kind: defaultTerminal.kind, command: defaultTerminal.command },
    projects: normalizeProjects(input.projects, categories),
    appearance: normalizeAppearance(asRecord(input.appearance)),
  };
  if (!keepsDefaultEditor) delete result.defaultEditorId;
  // Written only while on, and then exactly so: the native reader refuses any other shape.
  if (allowsAgentLaunch(result)) result.mcp = { allowAgentLaunch: true };
  else delete result.mcp;
  return result;
}
