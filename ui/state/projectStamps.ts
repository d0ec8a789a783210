// When each card was last launched or opened (`lastOpenedAt`). The native side writes the stamp
// into the file alone; these keep the page's held document and its agent undo in step with it.
import type { AppConfig } from "./types";

/** The document with one project's stamp set; the same document when the project is gone. */
export function withProjectStamp(config: AppConfig, projectId: string, lastOpenedAt: number): AppConfig {
  const index = config.projects.findIndex((project) => project.id === projectId);
  if (index < 0) return config;
  const projects = [...config.projects];
  projects[index] = { ...projects[index]!, lastOpenedAt };
  return { ...config, projects };
}

/**
 * `base` with every stamp of `source` that is newer than base's own for the same project: going
 * back to an earlier document must not forget which cards were opened since.
 */
export function withNewerStamps(base: AppConfig, source: AppConfig): AppConfig {
  const stamps = new Map<string, number>();
  for (const project of source.projects) {
    if (project.lastOpenedAt !== undefined) stamps.set(project.id, project.lastOpenedAt);
  }
  let changed = false;
  const projects = base.projects.map((project) => {
    const stamp = stamps.get(project.id);
    if (stamp === undefined || (project.lastOpenedAt !== undefined && project.lastOpenedAt >= stamp)) return project;
    changed = true;
    return { ...project, lastOpenedAt: stamp };
  });
  return changed ? { ...base, projects } : base;
}
