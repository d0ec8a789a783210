import { normalizeAppearance } from "../appearance/normalize";
import type { AppConfig, Project, ProjectCategory } from "../state/types";

// Whole-document changes made from the board. Each answers the next document, or null when
// there is nothing to store.

function withoutCategory(project: Project): Project {
  const { categoryId: _dropped, ...rest } = project;
  return rest;
}

/** The category list replaced; projects of categories no longer listed become uncategorised. */
export function replaceCategories(config: AppConfig, categories: ProjectCategory[]): AppConfig {
  const ids = new Set(categories.map((category) => category.id));
  const projects = config.projects.map((project) =>
    project.categoryId && !ids.has(project.categoryId) ? withoutCategory(project) : project,
  );
  return { ...config, categories, projects };
}

export function toggleColorMode(config: AppConfig): AppConfig {
  const appearance = normalizeAppearance(config.appearance);
  return { ...config, appearance: { ...appearance, colorMode: appearance.colorMode === "dark" ? "light" : "dark" } };
}

/** The dragged category takes the target's place; the ones between shift by one. */
export function reorderCategories(config: AppConfig, draggedId: string, targetId: string): AppConfig | null {
  if (draggedId === targetId) return null;
  const from = config.categories.findIndex((category) => category.id === draggedId);
  const to = config.categories.findIndex((category) => category.id === targetId);
  if (from < 0 || to < 0) return null;
  const categories = [...config.categories];
  const [dragged] = categories.splice(from, 1);
  categories.splice(to, 0, dragged!);
  return { ...config, categories };
}

/** Puts a project into a category, or out of every category for null. */
export function moveProjectToCategory(config: AppConfig, projectId: string, categoryId: string | null): AppConfig | null {
  if (!config.projects.some((project) => project.id === projectId)) return null;
  const projects = config.projects.map((project) => {
    if (project.id !== projectId) return project;
    return categoryId === null ? withoutCategory(project) : { ...project, categoryId };
  });
  return { ...config, projects };
}

/**
 * Moves the dragged project next to the target among the shown ones: after it when moving down,
 * before it when moving up. Projects not shown keep their positions in the document.
 */
export function reorderVisibleProjects(
  config: AppConfig,
  visibleIds: readonly string[],
  draggedId: string,
  targetId: string,
): AppConfig | null {
  if (draggedId === targetId) return null;
  const from = visibleIds.indexOf(draggedId);
  const to = visibleIds.indexOf(targetId);
  if (from < 0 || to < 0) return null;
  const order = visibleIds.filter((id) => id !== draggedId);
  const targetIndex = order.indexOf(targetId);
  order.splice(from < to ? targetIndex + 1 : targetIndex, 0, draggedId);

  const byId = new Map(config.projects.map((project) => [project.id, project]));
  const shown = new Set(visibleIds);
  let next = 0;
  const projects = config.projects.map((project) => (shown.has(project.id) ? byId.get(order[next++]!)! : project));
  return { ...config, projects };
}
