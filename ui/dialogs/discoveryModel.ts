import { projectForFolder } from "../board/folderDrop";
import type { AppConfig, DiscoveredRepository, Project } from "../state/types";

/** A repository as the add-from-folder dialog lists it. */
export interface FoundRepository extends DiscoveredRepository {
  /** Its path below the folder that was scanned ("." for that folder itself). */
  relativePath: string;
  /** A card has this folder already: shown, never added twice. */
  onBoard: boolean;
}

/** The path below `folder`, with the separator the path itself uses. */
export function relativeTo(folder: string, path: string): string {
  const trimmed = folder.replace(/[\\/]+$/, "");
  if (path === trimmed) return ".";
  const rest = path.slice(trimmed.length);
  return path.startsWith(trimmed) && /^[\\/]/.test(rest) ? rest.slice(1) : path;
}

/**
 * The repositories found under each scanned folder, each once (folders may nest), marked when a
 * card has its path character for character, as folder drops compare.
 */
export function foundRepositories(
  scans: readonly { folder: string; repositories: readonly DiscoveredRepository[] }[],
  projects: readonly Project[],
): FoundRepository[] {
  const known = new Set(projects.map((project) => project.path));
  const seen = new Set<string>();
  const found: FoundRepository[] = [];
  for (const { folder, repositories } of scans) {
    for (const repository of repositories) {
      if (seen.has(repository.path)) continue;
      seen.add(repository.path);
      found.push({ ...repository, relativePath: relativeTo(folder, repository.path), onBoard: known.has(repository.path) });
    }
  }
  return found;
}

/** What is checked when the list first shows: every repository not on the board yet. */
export function initiallyChecked(found: readonly FoundRepository[]): ReadonlySet<string> {
  return new Set(found.filter((repository) => !repository.onBoard).map((repository) => repository.path));
}

/**
 * The document with a card for each checked repository that is not on the board, in the listed
 * order: the folder's name as title, the default Start preset and the icon a folder drop gives,
 * all in one category (or none). Paths on the board by now (an agent added one meanwhile) are
 * skipped.
 */
export function withFoundProjects(
  config: AppConfig,
  found: readonly FoundRepository[],
  checked: ReadonlySet<string>,
  categoryId: string | undefined,
): { config: AppConfig; added: number } {
  const known = new Set(config.projects.map((project) => project.path));
  const category = categoryId !== undefined && config.categories.some((entry) => entry.id === categoryId) ? categoryId : undefined;
  const added = found
    .filter((repository) => checked.has(repository.path) && !known.has(repository.path))
    .map((repository) => projectForFolder({ path: repository.path, name: repository.name }, category));
  return { config: { ...config, projects: [...config.projects, ...added] }, added: added.length };
}
