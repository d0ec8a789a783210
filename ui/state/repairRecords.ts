// Page storage, or a shell that sends odd data, can hand the interface records of any shape, and
// one record the screens cannot read would blank the whole window. These repairs keep what the
// screens can use, record by record; a record of the promised shape comes back unchanged.
import type { EditorPreset, LaunchPreset, Project, ProjectCategory, TerminalPreset } from "./types";

type Loose = Record<string, unknown>;

export function isRecord(value: unknown): value is Loose {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** A text as stored; a number or boolean as its text; anything else has no text. */
export function textOf(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return undefined;
}

/** The usable members of a list, in order; a value that is not a list has none. */
export function repairList<T>(value: unknown, repair: (entry: unknown) => T | undefined): T[] {
  if (!Array.isArray(value)) return [];
  const repaired: T[] = [];
  for (const entry of value) {
    const record = repair(entry);
    if (record !== undefined) repaired.push(record);
  }
  return repaired;
}

// The setters below work on the caller's copy of a record, in place: a board of thousands of
// projects is normalised on every save, and a copy per member check would make that a cost.

/**
 * Sets each member under `keys` to its text; false when one has none, since the screens cannot
 * show or address a record without them.
 */
function setRequiredTexts(record: Loose, keys: readonly string[]): boolean {
  for (const key of keys) {
    const text = textOf(record[key]);
    if (text === undefined) return false;
    record[key] = text;
  }
  return true;
}

/** Members for which the empty text is a valid value: one without text becomes empty. */
function setTextsOrEmpty(record: Loose, keys: readonly string[]): void {
  for (const key of keys) record[key] = textOf(record[key]) ?? "";
}

/**
 * A member that may be text, null or absent keeps those; one of another kind is removed, which
 * the file reads as null.
 */
function setOptionalTexts(record: Loose, keys: readonly string[]): void {
  for (const key of keys) {
    const value = record[key];
    if (value === null || value === undefined) continue;
    const text = textOf(value);
    if (text === undefined) delete record[key];
    else record[key] = text;
  }
}

/**
 * The records whose id no earlier record has. For terminals a repeated id would break the rule
 * that `defaultTerminalId` names the terminal that `terminal` mirrors: the id picks the first.
 */
export function firstOfEachId<T extends { id: string }>(records: T[]): T[] {
  const seen = new Set<string>();
  return records.filter((record) => {
    if (seen.has(record.id)) return false;
    seen.add(record.id);
    return true;
  });
}

export function repairPreset(entry: unknown): LaunchPreset | undefined {
  if (!isRecord(entry)) return undefined;
  const preset = { ...entry };
  if (!setRequiredTexts(preset, ["id"])) return undefined;
  setTextsOrEmpty(preset, ["name", "command"]);
  return preset as LaunchPreset;
}

export function repairProject(entry: unknown): Project | undefined {
  if (!isRecord(entry)) return undefined;
  const project = { ...entry };
  if (!setRequiredTexts(project, ["id", "title", "path"])) return undefined;
  setTextsOrEmpty(project, ["description", "url"]);
  project.presets = repairList(entry.presets, repairPreset);
  setOptionalTexts(project, ["icon", "iconColor", "editorId", "categoryId", "defaultPresetId"]);
  // Unlike the document's other values a number, and never null: anything else is left out.
  if ("lastOpenedAt" in project && !Number.isSafeInteger(project.lastOpenedAt)) delete project.lastOpenedAt;
  return project as Project;
}

export function repairCategory(entry: unknown): ProjectCategory | undefined {
  if (!isRecord(entry)) return undefined;
  const category = { ...entry };
  if (!setRequiredTexts(category, ["id"])) return undefined;
  setTextsOrEmpty(category, ["name"]);
  return category as ProjectCategory;
}

export function repairEditor(entry: unknown): EditorPreset | undefined {
  if (!isRecord(entry)) return undefined;
  const editor = { ...entry };
  if (!setRequiredTexts(editor, ["id"])) return undefined;
  setTextsOrEmpty(editor, ["name", "command"]);
  editor.args = repairList(entry.args, textOf);
  return editor as EditorPreset;
}

export function repairTerminal(entry: unknown): TerminalPreset | undefined {
  if (!isRecord(entry)) return undefined;
  const terminal = { ...entry };
  if (!setRequiredTexts(terminal, ["id"])) return undefined;
  setTextsOrEmpty(terminal, ["name", "kind", "command"]);
  return terminal as TerminalPreset;
}
