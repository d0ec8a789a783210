import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { normalizeConfig } from "./normalize";
import { storedDocument } from "./storedDocumentArbitrary";
import type { AppConfig, Platform } from "./types";

type Loose = Record<string, unknown>;

const isText = (value: unknown) => typeof value === "string";
const isTextOrNone = (value: unknown) => value === undefined || value === null || typeof value === "string";

/** What the screens read without checking, listed as the broken promises; empty when all hold. */
function boardProblems(config: AppConfig): string[] {
  const problems: string[] = [];
  const need = (holds: boolean, promise: string) => {
    if (!holds) problems.push(promise);
  };
  const records = (value: unknown, where: string, check: (record: Loose, at: string) => void) => {
    need(Array.isArray(value), `${where} is a list`);
    if (!Array.isArray(value)) return;
    value.forEach((record: unknown, index) => {
      const at = `${where}[${index}]`;
      const isObject = record !== null && typeof record === "object" && !Array.isArray(record);
      need(isObject, `${at} is an object`);
      if (isObject) check(record as Loose, at);
    });
  };
  const texts = (record: Loose, at: string, keys: string[]) => {
    for (const key of keys) need(isText(record[key]), `${at}.${key} is text`);
  };

  records(config.categories, "categories", (category, at) => texts(category, at, ["id", "name"]));
  records(config.editors, "editors", (editor, at) => {
    texts(editor, at, ["id", "name", "command"]);
    need(Array.isArray(editor.args) && editor.args.every(isText), `${at}.args is a list of texts`);
  });
  records(config.terminals, "terminals", (terminal, at) => texts(terminal, at, ["id", "name", "kind", "command"]));
  records(config.projects, "projects", (project, at) => {
    texts(project, at, ["id", "title", "path", "description", "url"]);
    for (const key of ["icon", "iconColor", "editorId", "defaultPresetId"]) {
      need(isTextOrNone(project[key]), `${at}.${key} is text or none`);
    }
    need(
      project.categoryId === undefined || config.categories.some((category) => category.id === project.categoryId),
      `${at}.categoryId names a category`,
    );
    records(project.presets, `${at}.presets`, (preset, presetAt) => texts(preset, presetAt, ["id", "name", "command"]));
  });

  const terminals = Array.isArray(config.terminals) ? config.terminals : [];
  const defaultTerminal = terminals.find((terminal) => terminal.id === config.defaultTerminalId);
  need(defaultTerminal !== undefined, "defaultTerminalId names a terminal");
  need(
    config.terminal?.kind === defaultTerminal?.kind && config.terminal?.command === defaultTerminal?.command,
    "terminal mirrors the default terminal",
  );
  need(
    config.defaultEditorId === undefined || config.editors.some((editor) => editor.id === config.defaultEditorId),
    "defaultEditorId names an editor",
  );
  const appearance = (config.appearance ?? {}) as unknown as Loose;
  texts(appearance, "appearance", ["themeColor", "interfaceFont", "colorMode", "language"]);
  return problems;
}

const platform = fc.constantFrom<Platform>("windows", "macos", "linux", "unknown");

// A few hundred documents each: well under a second alone, but the machine may be busy.
describe("normalizeConfig on any stored document", { timeout: 20_000 }, () => {
  it("never throws and gives a document the board can read", () => {
    fc.assert(
      fc.property(storedDocument, platform, (stored, on) => {
        expect(boardProblems(normalizeConfig(stored, on))).toEqual([]);
      }),
      { numRuns: 500 },
    );
  });

  it("is idempotent, and a saved result reads back the same", () => {
    fc.assert(
      fc.property(storedDocument, platform, (stored, on) => {
        const once = normalizeConfig(stored, on);
        expect(normalizeConfig(once, on)).toEqual(once);
        expect(normalizeConfig(JSON.parse(JSON.stringify(once)), on)).toEqual(once);
      }),
      { numRuns: 500 },
    );
  });

  it("leaves the document it was given untouched", () => {
    fc.assert(
      fc.property(storedDocument, platform, (stored, on) => {
        const before = structuredClone(stored);
        normalizeConfig(stored, on);
        expect(stored).toEqual(before);
      }),
    );
  });
});
