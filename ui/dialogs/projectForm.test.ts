import { describe, expect, it } from "vitest";
import type { EditorPreset, Project, ProjectCategory } from "../state/types";
import {
  categorySelection,
  customColorValue,
  defaultEditorName,
  defaultEditorOption,
  editorSelection,
  previewColor,
  projectToSave,
  toProjectForm,
  uncategorizedOption,
  withCategoryOption,
  withEditorOption,
  withNewPreset,
  withoutPreset,
} from "./projectForm";

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function stored(overrides: Partial<Project> = {}): Project {
  return {
    id: "p1",
    title: "Site",
    description: "",
    path: "/home/ada/site",
    url: "https://example.com",
    icon: "globe",
    iconColor: "green",
    presets: [
      { id: "s", name: "Start", command: "./start.sh" },
      { id: "t", name: "Test", command: "npm test" },
    ],
    defaultPresetId: "t",
    ...overrides,
  };
}

describe("toProjectForm", () => {
  it("makes a new project with the platform's Start preset as its default", () => {
    for (const [platform, command] of [
      ["linux", "./start.sh"],
      ["windows", ".\\start.bat"],
    ] as const) {
      const form = toProjectForm(null, platform);
      expect(form).toEqual({
        id: expect.stringMatching(uuid),
        title: "",
        description: "",
        path: "",
        url: "",
        icon: "bot",
        iconColor: "blue",
        presets: [{ id: expect.stringMatching(uuid), name: "Start", command }],
        defaultPresetId: form.presets[0]!.id,
      });
      expect(form).not.toHaveProperty("categoryId");
      expect(form).not.toHaveProperty("editorId");
    }
  });

  it("copies a stored project, keys it does not know included", () => {
    const project = stored({ categoryId: "work", editorId: "zed", pinned: true });
    expect(toProjectForm(project)).toEqual(project);
  });

  it.each([
    ["a colour name", "violet", "violet"],
    ["an old class name", "bg-indigo-500", "violet"],
    ["another old class name", "bg-slate-900", "blue"],
    ["a hex colour", "#AbCdEf", "#AbCdEf"],
    ["a word that names no colour", "sunset", "sunset"],
    ["nothing", "", "blue"],
  ])("keeps the icon colour of %s as %s", (_, iconColor, expected) => {
    expect(toProjectForm(stored({ iconColor })).iconColor).toBe(expected);
  });

  it("gives a project without presets a Start preset, and without a default its first preset", () => {
    const empty = toProjectForm(stored({ presets: [], defaultPresetId: "" }), "linux");
    expect(empty.presets).toEqual([{ id: expect.stringMatching(uuid), name: "Start", command: "./start.sh" }]);
    expect(empty.defaultPresetId).toBe(empty.presets[0]!.id);
    expect(toProjectForm(stored({ defaultPresetId: "" })).defaultPresetId).toBe("s");
    expect(toProjectForm(stored({ icon: "" })).icon).toBe("bot");
  });
});

describe("projectToSave", () => {
  const form = (overrides: Partial<Project> = {}) => toProjectForm(stored(overrides));

  it.each([
    ["a blank title, before the path", { title: "  ", path: "" }, "projectTitleRequired"],
    ["a blank path", { path: " \t" }, "projectPathRequired"],
    [
      "a named command without a name",
      { presets: [{ id: "s", name: "Start", command: "" }, { id: "x", name: " ", command: "make" }] },
      "presetNameRequired",
    ],
  ])("refuses %s", (_, overrides, error) => {
    expect(projectToSave(form(overrides))).toEqual({ ok: false, error });
  });

  it("keeps the Start preset always, named or commanded ones, and drops empty ones", () => {
    const outcome = projectToSave(
      form({
        title: " Site ",
        presets: [
          { id: "s", name: "", command: "" },
          { id: "named", name: "Lint", command: "" },
          { id: "empty", name: " ", command: "  " },
          { id: "both", name: "Dev", command: " npm run dev " },
        ],
        defaultPresetId: "both",
      }),
    );
    expect(outcome).toEqual({
      ok: true,
      project: expect.objectContaining({
        title: " Site ",
        presets: [
          { id: "s", name: "", command: "" },
          { id: "named", name: "Lint", command: "" },
          { id: "both", name: "Dev", command: " npm run dev " },
        ],
        defaultPresetId: "both",
      }),
    });
  });

  it.each([
    ["a dropped preset", "empty", "s"],
    ["an id no preset has", "gone", "s"],
    ["the Start preset", "s", "s"],
  ])("makes the first kept preset the default when the default was %s", (_, defaultPresetId, expected) => {
    const presets = [
      { id: "s", name: "Start", command: "" },
      { id: "empty", name: "", command: "" },
    ];
    const outcome = projectToSave(form({ presets, defaultPresetId }));
    expect(outcome.ok && outcome.project.defaultPresetId).toBe(expected);
  });

  it("saves a new project with only a title and a path as the defaults make it", () => {
    const outcome = projectToSave({ ...toProjectForm(null, "linux"), title: "New", path: "/tmp/new" });
    expect(outcome.ok && outcome.project).toMatchObject({
      icon: "bot",
      iconColor: "blue",
      presets: [{ name: "Start", command: "./start.sh" }],
    });
    expect(outcome.ok && outcome.project.defaultPresetId).toBe(outcome.ok && outcome.project.presets[0]!.id);
  });
});

describe("preset editing", () => {
  it("adds empty presets at the end and, deleting the default, falls back to the Start preset", () => {
    const added = withNewPreset(toProjectForm(stored()));
    expect(added.presets.map((preset) => [preset.name, preset.command])).toEqual([
      ["Start", "./start.sh"],
      ["Test", "npm test"],
      ["", ""],
    ]);
    expect(withoutPreset(added, "t")).toMatchObject({ defaultPresetId: "s", presets: [{ id: "s" }, { name: "" }] });
    const otherGone = withoutPreset(added, added.presets[2]!.id);
    expect(otherGone.defaultPresetId).toBe("t");
    // The Start preset cannot be deleted, even by its id.
    expect(withoutPreset(added, "s").presets[0]!.id).toBe("s");
  });
});

describe("category and editor selects", () => {
  const categories: ProjectCategory[] = [
    { id: "work", name: "Work" },
    { id: "uncategorized", name: "A category whose id is the option's name" },
  ];
  const editors: EditorPreset[] = [
    { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
    { id: "nameless", name: "", command: "vim", args: [] },
  ];

  it.each([
    [undefined, uncategorizedOption],
    ["work", "category:work"],
    ["uncategorized", "category:uncategorized"],
    ["deleted", uncategorizedOption],
  ])("shows the category %s as %s", (categoryId, shown) => {
    expect(categorySelection(stored({ categoryId }), categories)).toBe(shown);
  });

  it("sets and removes the category", () => {
    const chosen = withCategoryOption(stored(), "category:uncategorized");
    expect(chosen.categoryId).toBe("uncategorized");
    expect(withCategoryOption(chosen, uncategorizedOption)).not.toHaveProperty("categoryId");
  });

  it.each([
    [undefined, defaultEditorOption],
    ["zed", "editor:zed"],
    ["removed", defaultEditorOption],
    ["nameless", defaultEditorOption],
  ])("shows the editor %s as %s", (editorId, shown) => {
    expect(editorSelection(stored({ editorId }), editors)).toBe(shown);
  });

  it("keeps a removed editor's id until another option is chosen", () => {
    const form = toProjectForm(stored({ editorId: "removed" }));
    const outcome = projectToSave(form);
    expect(outcome.ok && outcome.project.editorId).toBe("removed");
    expect(withEditorOption(form, "editor:zed").editorId).toBe("zed");
    expect(withEditorOption(form, defaultEditorOption)).not.toHaveProperty("editorId");
  });

  it.each([
    ["zed", "Zed"],
    ["nameless", null],
    ["removed", null],
    [undefined, null],
  ])("names the default editor %s as %s", (defaultEditorId, name) => {
    expect(defaultEditorName(editors, defaultEditorId)).toBe(name);
  });
});

describe("icon colours", () => {
  it.each([
    ["#ABCDEF", "#ABCDEF", "#ABCDEF"],
    ["violet", "#8257f4", "#8257f4"],
    ["sunset", "#1288e8", "#ff0000"],
  ])("%s previews as %s and opens the custom picker at %s", (iconColor, preview, custom) => {
    expect(previewColor(iconColor)).toBe(preview);
    expect(customColorValue(iconColor, "#ff0000")).toBe(custom);
  });
});
