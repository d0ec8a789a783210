import { isHexColor } from "../appearance/colors";
import type { TranslationKey } from "../i18n/tables";
import { findIconColor } from "../board/projectIcons";
import { createStartPreset } from "../state/defaults";
import type { AppConfig, EditorPreset, LaunchPreset, Platform, Project, ProjectCategory } from "../state/types";

// The project editor's working copy and the rules that turn it into the stored project. The
// working copy is a whole `Project`: keys this version does not know ride along untouched.

/** The colour the custom picker starts from while no custom colour has been chosen. */
export const fallbackCustomColor = "#1288e8";

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/**
 * The working copy the dialog opens with: a fresh project, or the stored one with an icon, a
 * named colour where an old document had a class name, and at least the Start preset.
 */
export function toProjectForm(project: Project | null, platform?: Platform): Project {
  if (project === null) {
    const start = createStartPreset(platform);
    return {
      id: crypto.randomUUID(),
      title: "",
      description: "",
      path: "",
      url: "",
      icon: "bot",
      iconColor: "blue",
      presets: [start],
      defaultPresetId: start.id,
    };
  }
  const presets: LaunchPreset[] =
    Array.isArray(project.presets) && project.presets.length > 0 ? project.presets : [createStartPreset(platform)];
  const storedColor = text(project.iconColor);
  const storedDefault = text(project.defaultPresetId);
  return {
    ...project,
    title: text(project.title),
    description: text(project.description),
    path: text(project.path),
    url: text(project.url),
    icon: text(project.icon) || "bot",
    iconColor: findIconColor(storedColor)?.value ?? (storedColor || "blue"),
    presets,
    defaultPresetId: storedDefault || presets[0]!.id,
  };
}

function blank(value: string): boolean {
  return value.trim() === "";
}

export type SaveOutcome = { ok: true; project: Project } | { ok: false; error: TranslationKey };

/**
 * The project to store, or the first rule the working copy breaks. Text is stored as typed;
 * additional presets left entirely empty are dropped.
 */
export function projectToSave(form: Project): SaveOutcome {
  if (blank(form.title)) return { ok: false, error: "projectTitleRequired" };
  if (blank(form.path)) return { ok: false, error: "projectPathRequired" };
  const [start, ...additional] = form.presets;
  if (additional.some((preset) => blank(preset.name) && !blank(preset.command))) {
    return { ok: false, error: "presetNameRequired" };
  }
  const presets = [start!, ...additional.filter((preset) => !blank(preset.name) || !blank(preset.command))];
  const defaultPresetId = presets.some((preset) => preset.id === form.defaultPresetId)
    ? form.defaultPresetId
    : presets[0]!.id;
  return { ok: true, project: { ...form, presets, defaultPresetId } };
}

/** `config` with `project` in place of the card of its id, or at the end when it has none. */
export function withSavedProject(config: AppConfig, project: Project): AppConfig {
  const index = config.projects.findIndex((entry) => entry.id === project.id);
  const projects = [...config.projects];
  if (index < 0) projects.push(project);
  else projects[index] = project;
  return { ...config, projects };
}

export function withoutProject(config: AppConfig, projectId: string): AppConfig {
  return { ...config, projects: config.projects.filter((entry) => entry.id !== projectId) };
}

// Select values: the two fixed options cannot collide with an id, whatever ids a document holds.
export const uncategorizedOption = "uncategorized";
export const defaultEditorOption = "default";
const categoryPrefix = "category:";
const editorPrefix = "editor:";

export function categoryOption(category: ProjectCategory): string {
  return categoryPrefix + category.id;
}

export function editorOption(editor: EditorPreset): string {
  return editorPrefix + editor.id;
}

/** What the category select shows: a category that no longer exists shows as uncategorised. */
export function categorySelection(form: Project, categories: readonly ProjectCategory[]): string {
  const category = form.categoryId ? categories.find((entry) => entry.id === form.categoryId) : undefined;
  return category ? categoryOption(category) : uncategorizedOption;
}

export function withCategoryOption(form: Project, option: string): Project {
  const { categoryId: _previous, ...rest } = form;
  return option.startsWith(categoryPrefix) ? { ...rest, categoryId: option.slice(categoryPrefix.length) } : rest;
}

/**
 * What the editor select shows. An editor that was removed, or has no name, shows as the
 * default; its id stays in the working copy until the user picks another option.
 */
export function editorSelection(form: Project, editors: readonly EditorPreset[]): string {
  const editor = form.editorId ? editors.find((entry) => entry.id === form.editorId) : undefined;
  return editor && editor.name !== "" ? editorOption(editor) : defaultEditorOption;
}

export function withEditorOption(form: Project, option: string): Project {
  const { editorId: _previous, ...rest } = form;
  return option.startsWith(editorPrefix) ? { ...rest, editorId: option.slice(editorPrefix.length) } : rest;
}

/** The name the default-editor option carries, or null when no named default editor exists. */
export function defaultEditorName(editors: readonly EditorPreset[], defaultEditorId: string | null | undefined): string | null {
  const editor = defaultEditorId ? editors.find((entry) => entry.id === defaultEditorId) : undefined;
  return editor && editor.name !== "" ? editor.name : null;
}

/** The colour of the icon button: the chosen colour, or the blue the picker starts from. */
export function previewColor(iconColor: string): string {
  if (isHexColor(iconColor)) return iconColor;
  return findIconColor(iconColor)?.hex ?? fallbackCustomColor;
}

/** The colour the custom picker shows: the current colour where it has one, else the last custom one. */
export function customColorValue(iconColor: string, rememberedCustom: string): string {
  if (isHexColor(iconColor)) return iconColor;
  return findIconColor(iconColor)?.hex ?? rememberedCustom;
}

/** A new additional preset, shown last among them, just above the Start row. */
export function withNewPreset(form: Project): Project {
  return { ...form, presets: [...form.presets, { id: crypto.randomUUID(), name: "", command: "" }] };
}

/** Removes an additional preset; when it was the default, the Start preset becomes the default. */
export function withoutPreset(form: Project, presetId: string): Project {
  const presets = form.presets.filter((preset, index) => index === 0 || preset.id !== presetId);
  const defaultPresetId = form.defaultPresetId === presetId ? presets[0]!.id : form.defaultPresetId;
  return { ...form, presets, defaultPresetId };
}

export function withPresetChange(form: Project, presetId: string, change: Partial<Pick<LaunchPreset, "name" | "command">>): Project {
  return { ...form, presets: form.presets.map((preset) => (preset.id === presetId ? { ...preset, ...change } : preset)) };
}
