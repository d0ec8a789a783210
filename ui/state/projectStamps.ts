// When each card was last launched or opened (`lastOpenedAt`). The native side writes the stamp
// into the file alone; these keep the page's held document and its agent undo in step with it.
import type { AppConfig, Project } from "./types";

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

/** JSON text with keys sorted and stamps left out, so documents compare apart from key order. */
function textWithoutStamps(value: unknown, inProject = false): string {
  if (Array.isArray(value)) return `[${value.map((entry) => textWithoutStamps(entry)).join(",")}]`;
  if (value === null || typeof value !== "object") return JSON.stringify(value) ?? "null";
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record)
    .filter((key) => record[key] !== undefined && !(inProject && key === "lastOpenedAt"))
    .sort();
  return `{${keys.map((key) => `${JSON.stringify(key)}:${textWithoutStamps(record[key])}`).join(",")}}`;
}

/** Whether two documents differ in nothing but their cards' stamps. */
export function sameApartFromStamps(a: AppConfig, b: AppConfig): boolean {
  const text = (config: AppConfig) =>
    textWithoutStamps({ ...config, projects: null }) +
    config.projects.map((project: Project) => textWithoutStamps(project, true)).join(",");
  return a.projects.length === b.projects.length && text(a) === text(b);
}
