import { createStartPreset } from "../state/defaults";
import type { Discovery, FolderEntry, Project } from "../state/types";

export type FolderDropPlan =
  | { kind: "noFolders" }
  | { kind: "allExist" }
  | { kind: "add"; folders: FolderEntry[] };

/** Which of the folders among dropped items become projects: those no project has yet. */
export function planFolderDrop(folders: readonly FolderEntry[], projects: readonly Project[]): FolderDropPlan {
  if (folders.length === 0) return { kind: "noFolders" };
  const known = new Set(projects.map((project) => project.path));
  const fresh = folders.filter((folder) => !known.has(folder.path));
  return fresh.length === 0 ? { kind: "allExist" } : { kind: "add", folders: fresh };
}

export function projectForFolder(folder: FolderEntry, categoryId: string | undefined): Project {
  const preset = createStartPreset();
  const project: Project = {
    id: crypto.randomUUID(),
    title: folder.name,
    description: "",
    path: folder.path,
    url: "",
    icon: "bot",
    iconColor: "blue",
    presets: [preset],
    defaultPresetId: preset.id,
  };
  if (categoryId !== undefined) project.categoryId = categoryId;
  return project;
}

/** A dropped folder with what a scan of it found, or null when it could not be scanned. */
export interface ScannedDrop {
  folder: FolderEntry;
  discovery: Discovery | null;
}

/**
 * Dropped folders split by kind: those that are themselves a repository, or hold none, are added
 * at once as any dropped folder is; those that hold repositories without being one go to the
 * add-from-folder dialog with what their scan found.
 */
export function splitFolderDrop(drops: readonly ScannedDrop[]): {
  addNow: FolderEntry[];
  choose: { folder: FolderEntry; discovery: Discovery }[];
} {
  const addNow: FolderEntry[] = [];
  const choose: { folder: FolderEntry; discovery: Discovery }[] = [];
  for (const { folder, discovery } of drops) {
    const holdsOthers =
      discovery !== null &&
      discovery.repositories.length > 0 &&
      !discovery.repositories.some((repository) => sameFolder(repository.path, folder.path));
    if (holdsOthers) choose.push({ folder, discovery });
    else addNow.push(folder);
  }
  return { addNow, choose };
}

// The scan answers with the path made absolute and without a trailing separator.
function sameFolder(scanned: string, dropped: string): boolean {
  return scanned === dropped.replace(/(?<=.)[\\/]+$/, "");
}
