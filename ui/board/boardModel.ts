import type { Language } from "../appearance/normalize";
import { categoryDisplayName, translate } from "../i18n/translate";
import { compareRecency } from "../palette/projectRanking";
import type { Project, ProjectCategory, ProjectOrder } from "../state/types";

// What the board shows for a selected sidebar entry and a search text.

export const allEntry = "all";
export const uncategorizedEntry = "__uncategorized__";

/** "all", "__uncategorized__" or a category id. */
export type BoardSelection = string;

export type ViewMode = "card" | "list";

function inSelection(project: Project, selection: BoardSelection): boolean {
  if (selection === allEntry) return true;
  if (selection === uncategorizedEntry) return !project.categoryId;
  return project.categoryId === selection;
}

// Lower-cased once per project record: documents share unchanged records (see shareUnchanged),
// so a keystroke costs one pass of substring tests and a new document only its changed cards.
const searchKeyCache = new WeakMap<Project, readonly string[]>();

function searchKeys(project: Project): readonly string[] {
  let keys = searchKeyCache.get(project);
  if (!keys) {
    keys = [project.title, project.description, project.path].map((text) => (typeof text === "string" ? text.toLowerCase() : ""));
    searchKeyCache.set(project, keys);
  }
  return keys;
}

/**
 * The projects shown, in document order. A search of blanks only filters nothing; any other
 * search is matched as typed (lower-cased, blanks kept), so a leading blank must be present.
 */
export function visibleProjects(projects: readonly Project[], selection: BoardSelection, search: string): Project[] {
  const needle = search.trim() === "" ? null : search.toLowerCase();
  return projects.filter(
    (project) => inSelection(project, selection) && (needle === null || searchKeys(project).some((key) => key.includes(needle))),
  );
}

/**
 * The shown projects in the board's order: as given for manual order; by recent use, most recent
 * first, with never-opened cards after them in their own order.
 */
export function orderProjects(projects: Project[], order: ProjectOrder | undefined): Project[] {
  if (order !== "recent") return projects;
  return projects
    .map((project, index) => ({ project, index }))
    .sort((a, b) => compareRecency(a.project.lastOpenedAt, b.project.lastOpenedAt) || a.index - b.index)
    .map((entry) => entry.project);
}

export interface EntryCounts {
  all: number;
  uncategorized: number;
  byCategory: ReadonlyMap<string, number>;
}

/** The numbers beside the sidebar's entries, in one pass over the projects. */
export function entryCounts(projects: readonly Project[]): EntryCounts {
  const byCategory = new Map<string, number>();
  let uncategorized = 0;
  for (const project of projects) {
    if (project.categoryId) byCategory.set(project.categoryId, (byCategory.get(project.categoryId) ?? 0) + 1);
    else uncategorized += 1;
  }
  return { all: projects.length, uncategorized, byCategory };
}

/** The header title; a count follows only when projects are shown, in each language's own style. */
export function headerTitle(
  language: Language,
  categories: readonly ProjectCategory[],
  selection: BoardSelection,
  visibleCount: number,
): string {
  let title: string;
  if (selection === allEntry) title = translate(language, "allProjects");
  else if (selection === uncategorizedEntry) title = translate(language, "uncategorized");
  else {
    const category = categories.find((entry) => entry.id === selection);
    title = category ? categoryDisplayName(language, category) : translate(language, "projects");
  }
  if (visibleCount === 0) return title;
  return language === "en-US" ? `${title} (${visibleCount})` : `${title}\uFF08${visibleCount}\uFF09`;
}

/** Whether the selected entry is a category that folders dropped now should go into. */
export function selectedCategoryId(selection: BoardSelection): string | undefined {
  return selection === allEntry || selection === uncategorizedEntry ? undefined : selection;
}

/** A home folder on macOS shown as "~"; every other path as it is. */
export function shortenHomePath(path: string): string {
  return path.replace(/^\/Users\/[^/]+/, "~");
}
