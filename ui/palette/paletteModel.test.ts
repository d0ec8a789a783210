import { describe, expect, it } from "vitest";
import type { Project } from "../state/types";
import { matchPresets, matchProjects, opensPalette, paletteKeyAction, type PaletteKey } from "./paletteModel";

const key = (name: string, held: Partial<PaletteKey> = {}): PaletteKey => ({
  key: name,
  code: "",
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  caretAtEnd: true,
  caretAtStart: false,
  queryEmpty: false,
  ...held,
});

describe("paletteKeyAction", () => {
  it.each<[string, PaletteKey, "projects" | "presets", string | null]>([
    ["Enter runs", key("Enter"), "projects", "run"],
    ["Ctrl+Enter opens the editor", key("Enter", { ctrlKey: true }), "projects", "editor"],
    ["Cmd+Enter opens the editor", key("Enter", { metaKey: true }), "projects", "editor"],
    ["Ctrl+Enter does nothing among presets", key("Enter", { ctrlKey: true }), "presets", null],
    ["Shift+Enter is left alone", key("Enter", { shiftKey: true }), "projects", null],
    ["Tab lists the presets", key("Tab"), "projects", "presets"],
    ["Shift+Tab goes back from the presets", key("Tab", { shiftKey: true }), "presets", "back"],
    ["the right arrow at the end lists the presets", key("ArrowRight"), "projects", "presets"],
    ["the right arrow inside the text moves the caret", key("ArrowRight", { caretAtEnd: false }), "projects", null],
    ["the left arrow at the start goes back", key("ArrowLeft", { caretAtStart: true }), "presets", "back"],
    ["the left arrow inside the text moves the caret", key("ArrowLeft"), "presets", null],
    ["Backspace in an empty field goes back", key("Backspace", { queryEmpty: true }), "presets", "back"],
    ["Backspace deletes text otherwise", key("Backspace"), "presets", null],
    ["Alt+C copies", key("c", { altKey: true }), "projects", "copy"],
    ["Alt+C copies where the layout gives another letter", key("ç", { altKey: true, code: "KeyC" }), "presets", "copy"],
    ["Ctrl+Alt+C is left alone", key("c", { altKey: true, ctrlKey: true }), "projects", null],
    ["a plain c is typed", key("c"), "projects", null],
    ["Escape closes", key("Escape"), "projects", "close"],
    ["Escape goes back from the presets", key("Escape"), "presets", "back"],
    ["down moves", key("ArrowDown"), "projects", "next"],
    ["Shift+Up is left to the field", key("ArrowUp", { shiftKey: true }), "projects", null],
  ])("%s", (_case, pressed, mode, expected) => {
    expect(paletteKeyAction(pressed, mode)).toBe(expected);
  });
});

describe("opensPalette", () => {
  const press = (name: string, held: Partial<KeyboardEvent> = {}) => ({
    key: name,
    code: "",
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...held,
  });
  it.each<[string, ReturnType<typeof press>, boolean, boolean]>([
    ["Ctrl+K", press("k", { ctrlKey: true }), false, true],
    ["Ctrl+P", press("p", { ctrlKey: true }), false, true],
    ["Ctrl+K with Caps Lock", press("K", { ctrlKey: true }), false, true],
    ["Ctrl+K on a Cyrillic layout", press("л", { ctrlKey: true, code: "KeyK" }), false, true],
    ["Ctrl+Shift+K", press("K", { ctrlKey: true, shiftKey: true }), false, false],
    ["Ctrl+Alt+K", press("k", { ctrlKey: true, altKey: true }), false, false],
    ["a plain k", press("k"), false, false],
    ["Cmd+K on a Mac", press("k", { metaKey: true }), true, true],
    ["Ctrl+K on a Mac", press("k", { ctrlKey: true }), true, false],
  ])("%s", (_case, event, mac, expected) => {
    expect(opensPalette(event, mac)).toBe(expected);
  });
});

function project(id: string, title: string, categoryId?: string): Project {
  return { id, title, description: "", path: `/w/${id}`, url: "", icon: "", iconColor: "", presets: [], defaultPresetId: "", categoryId };
}

describe("matchProjects", () => {
  const names = new Map([["work", "Work"]]);
  it("matches the category's shown name and cuts the list, counting every match", () => {
    const projects = [project("a", "Alpha", "work"), project("b", "Beta"), project("c", "Gamma", "work")];
    expect(matchProjects(projects, names, "work", 1)).toEqual({ projects: [projects[0]], total: 2 });
  });

  it("ranks a record again after its category was renamed", () => {
    const projects = [project("a", "Alpha", "work")];
    expect(matchProjects(projects, names, "work").total).toBe(1);
    expect(matchProjects(projects, new Map([["work", "Job"]]), "work").total).toBe(0);
  });
});

describe("matchPresets", () => {
  const presets = [
    { id: "1", name: "Dev server", command: "npm run dev" },
    { id: "2", name: "Test", command: "npm test" },
    { id: "3", name: "Deploy", command: "./deploy" },
  ];
  it.each([
    ["", ["1", "2", "3"]],
    ["de", ["1", "3"]],
    ["dp", ["3"]],
    ["ds", ["1"]],
    ["zz", []],
  ])("%j lists %j", (query, ids) => {
    expect(matchPresets(presets, query).map((preset) => preset.id)).toEqual(ids);
  });
});
