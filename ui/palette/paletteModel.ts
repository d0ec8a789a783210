// What the palette lists for a query, and what its keys do: plain logic, apart from its screen.
import type { Language } from "../appearance/normalize";
import { categoryDisplayName } from "../i18n/translate";
import type { LaunchPreset, Project, ProjectCategory } from "../state/types";
import { fieldScore, prepareCandidate, prepareField, prepareQuery, rankCandidates, type PreparedCandidate } from "./projectRanking";

/**
 * Rows drawn at most: twice what the list shows at once. Every row drawn costs the opening (with
 * 2,000 projects, 50 rows took some 100 ms to open where 12 took 45, on a busy machine); the rest
 * are reached by typing.
 */
export const paletteRowLimit = 20;

// Prepared once per project record and category name: documents share unchanged records (see
// shareUnchanged), so a keystroke ranks without preparing anything again.
const preparedCache = new WeakMap<Project, { category: string; prepared: PreparedCandidate }>();

function preparedProject(project: Project, category: string): PreparedCandidate {
  const cached = preparedCache.get(project);
  if (cached && cached.category === category) return cached.prepared;
  const prepared = prepareCandidate({
    title: project.title,
    path: project.path,
    category: category === "" ? undefined : category,
    presets: project.presets.map((preset) => preset.name),
    lastOpenedAt: project.lastOpenedAt,
  });
  preparedCache.set(project, { category, prepared });
  return prepared;
}

/** The category name each project shows, in the language shown; "" for none. */
export function categoryNames(language: Language, categories: readonly ProjectCategory[]): ReadonlyMap<string, string> {
  return new Map(categories.map((category) => [category.id, categoryDisplayName(language, category)]));
}

export interface PaletteMatches {
  projects: Project[];
  /** How many matched in all; more than `projects.length` when the list was cut. */
  total: number;
}

/** The matching projects, best first, at most `limit` of them. */
export function matchProjects(
  projects: readonly Project[],
  names: ReadonlyMap<string, string>,
  query: string,
  limit = paletteRowLimit,
): PaletteMatches {
  const prepared = projects.map((project) => preparedProject(project, (project.categoryId && names.get(project.categoryId)) || ""));
  const order = rankCandidates(query, prepared);
  return { projects: order.slice(0, limit).map((index) => projects[index]!), total: order.length };
}

/** A project's presets matching the query, best first, in their own order for an empty one. */
export function matchPresets(presets: readonly LaunchPreset[], query: string): LaunchPreset[] {
  const prepared = prepareQuery(query);
  if (prepared.length === 0) return [...presets];
  return presets
    .map((preset, index) => ({ preset, index, score: fieldScore(prepared, prepareField(preset.name)) }))
    .filter((entry) => entry.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((entry) => entry.preset);
}

/** The parts of a key press the palette reads. */
export interface PaletteKey {
  key: string;
  /** The key's place on the keyboard, whatever its layout gives it. */
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  /** Whether the text field's caret is at the end of its text (at the start, for going back). */
  caretAtEnd: boolean;
  caretAtStart: boolean;
  queryEmpty: boolean;
}

export type PaletteAction =
  | "next"
  | "previous"
  | "first"
  | "last"
  | "run"
  | "editor"
  | "presets"
  | "back"
  | "copy"
  | "close";

/**
 * What a key does in the palette's text field, or null for a key the field keeps (typing, moving
 * the caret). `mode` is the list shown: the cards, or one card's presets.
 */
export function paletteKeyAction(key: PaletteKey, mode: "projects" | "presets"): PaletteAction | null {
  const command = key.ctrlKey || key.metaKey;
  const plain = !command && !key.altKey && !key.shiftKey;
  switch (key.key) {
    case "ArrowDown":
      return plain ? "next" : null;
    case "ArrowUp":
      return plain ? "previous" : null;
    case "PageDown":
      return plain ? "last" : null;
    case "PageUp":
      return plain ? "first" : null;
    case "Enter":
      if (command && !key.altKey && !key.shiftKey) return mode === "projects" ? "editor" : null;
      return plain ? "run" : null;
    case "Tab":
      if (command || key.altKey) return null;
      if (key.shiftKey) return mode === "presets" ? "back" : null;
      return mode === "projects" ? "presets" : null;
    case "ArrowRight":
      return plain && key.caretAtEnd && mode === "projects" ? "presets" : null;
    case "ArrowLeft":
      return plain && key.caretAtStart && mode === "presets" ? "back" : null;
    case "Backspace":
      return plain && key.queryEmpty && mode === "presets" ? "back" : null;
    case "Escape":
      return mode === "presets" ? "back" : "close";
    default:
      // Alt+C by the key's place as well as its letter, so that it works on any keyboard layout
      // and where Alt composes another character.
      if (key.altKey && !command && !key.shiftKey && (key.code === "KeyC" || key.key.toLowerCase() === "c")) return "copy";
      return null;
  }
}

/** Whether a key press opens the palette: Ctrl+K or Ctrl+P (Cmd on a Mac), nothing else held. */
export function opensPalette(
  event: Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">,
  mac: boolean,
): boolean {
  const command = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!command || event.altKey || event.shiftKey) return false;
  const key = event.key.toLowerCase();
  return key === "k" || key === "p" || event.code === "KeyK" || event.code === "KeyP";
}
