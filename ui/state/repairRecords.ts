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

/**
 * The record's members under `required` as texts, or undefined when one has none: the screens
 * cannot show or address a record without them.
 */
function requiredTexts(record: Loose, required: readonly string[]): Loose | undefined {
  const texts: Loose = {};
  for (const key of required) {
    const text = textOf(record[key]);
    if (text === undefined) return undefined;
    texts[key] = text;
  }
  return texts;
}

/** Members for which the empty text is a valid value: one without text becomes empty. */
function textsOrEmpty(record: Loose, keys: readonly string[]): Loose {
  return Object.fromEntries(keys.map((key) => [key, textOf(record[key]) ?? ""]));
}

/**
 * A member that may be text, null or absent keeps those; one of another kind is removed, which
 * the file reads as null.
 */
function withOptionalTexts(record: Loose, keys: readonly string[]): Loose {
  const repaired = { ...record };
  for (const key of keys) {
    const value = repaired[key];
    if (value === null || value === undefined) continue;
    const text = textOf(value);
    if (text === undefined) delete repaired[key];
    else repaired[key] = text;
  }
  return repaired;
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
  const texts = requiredTexts(entry, ["id"]);
  if (!texts) return undefined;
  return { ...entry, ...texts, ...textsOrEmpty(entry, ["name", "command"]) } as LaunchPreset;
}

export function repairProject(entry: unknown): Project | undefined {
  if (!isRecord(entry)) return undefined;
  const texts = requiredTexts(entry, ["id", "title", "path"]);
  if (!texts) return undefined;
  const project = {
    ...entry,
    ...texts,
    ...textsOrEmpty(entry, ["description", "url"]),
    presets: repairList(entry.presets, repairPreset),
  };
  return withOptionalTexts(project, ["icon", "iconColor", "editorId", "categoryId", "defaultPresetId"]) as Project;
}

export function repairCategory(entry: unknown): ProjectCategory | undefined {
  if (!isRecord(entry)) return undefined;
  const texts = requiredTexts(entry, ["id"]);
  if (!texts) return undefined;
  return { ...entry, ...texts, ...textsOrEmpty(entry, ["name"]) } as ProjectCategory;
}

export function repairEditor(entry: unknown): EditorPreset | undefined {
  if (!isRecord(entry)) return undefined;
  const texts = requiredTexts(entry, ["id"]);
  if (!texts) return undefined;
  return {
    ...entry,
    ...texts,
    ...textsOrEmpty(entry, ["name", "command"]),
    args: repairList(entry.args, textOf),
  } as EditorPreset;
}

export function repairTerminal(entry: unknown): TerminalPreset | undefined {
  if (!isRecord(entry)) return undefined;
  const texts = requiredTexts(entry, ["id"]);
  if (!texts) return undefined;
  return { ...entry, ...texts, ...textsOrEmpty(entry, ["name", "kind", "command"]) } as TerminalPreset;
}
