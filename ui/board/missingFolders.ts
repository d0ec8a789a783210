import type { FolderEntry, Project } from "../state/types";

/**
 * The distinct folders of the projects, sorted: documents that differ only in the order of their
 * cards, or in anything but the folders, give equal lists and need no new look at the disk.
 */
export function projectFolders(projects: readonly Project[]): string[] {
  return [...new Set(projects.map((project) => project.path))].sort();
}

export function sameFolderList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((path, index) => path === b[index]);
}

/** The asked paths that `filter_dirs` did not answer as existing folders. */
export function missingFolders(asked: readonly string[], folders: readonly FolderEntry[]): ReadonlySet<string> {
  const existing = new Set(folders.map((folder) => folder.path));
  return new Set(asked.filter((path) => !existing.has(path)));
}

export function sameMembers(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((path) => b.has(path));
}
