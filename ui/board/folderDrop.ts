import { createStartPreset } from "../state/defaults";
import type { FolderEntry, Project } from "../state/types";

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
