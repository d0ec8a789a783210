import { Folder, FolderOpen, LayoutGrid, Moon, Sun } from "lucide-react";
import { normalizeAppearance } from "../appearance/normalize";
import { logoFor } from "../assets/logo";
import { categoryDisplayName } from "../i18n/translate";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import type { Project } from "../state/types";

// A plain view of the held document: the categories with their counts and the projects with
// their category. The project board takes its place.

const uncategorizedValue = "uncategorized";

function ColorModeToggle() {
  const { config, updateConfig } = useApp();
  const { t } = useTranslator();
  const dark = config.appearance.colorMode === "dark";
  const toggle = () => {
    const appearance = { ...normalizeAppearance(config.appearance), colorMode: dark ? "light" : "dark" };
    updateConfig({ ...config, appearance }, { silent: true }).catch(() => undefined);
  };
  const label = dark ? t("switchToLight") : t("switchToDark");
  return (
    <button
      type="button"
      onClick={toggle}
      aria-label={label}
      title={label}
      className="inline-flex size-9 items-center justify-center rounded-lg border bg-card text-foreground hover:bg-accent"
    >
      {dark ? <Sun className="size-4" /> : <Moon className="size-4" />}
    </button>
  );
}

function ProjectRow({ project }: { project: Project }) {
  const { config, updateProject } = useApp();
  const { language, t } = useTranslator();
  const moveTo = (value: string) => {
    const { categoryId: _previous, ...rest } = project;
    const moved: Project = value === uncategorizedValue ? rest : { ...rest, categoryId: value };
    updateProject(moved).catch(() => undefined);
  };
  return (
    <li className="flex items-center gap-3 px-4 py-3" data-project-id={project.id}>
      <Folder className="size-4 shrink-0 text-app-accent" aria-hidden />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium">{project.title}</div>
        <div className="truncate text-xs text-muted-foreground">{project.path}</div>
      </div>
      <select
        aria-label={t("projectCategory")}
        value={project.categoryId ?? uncategorizedValue}
        onChange={(event) => moveTo(event.target.value)}
        className="h-8 rounded-md border bg-background px-2 text-xs"
      >
        <option value={uncategorizedValue}>{t("uncategorized")}</option>
        {config.categories.map((category) => (
          <option key={category.id} value={category.id}>
            {categoryDisplayName(language, category)}
          </option>
        ))}
      </select>
    </li>
  );
}

export function DocumentOverview() {
  const { config, loading } = useApp();
  const { language, t } = useTranslator();
  const count = (categoryId?: string) =>
    config.projects.filter((project) => (project.categoryId ?? undefined) === categoryId).length;

  return (
    <div className="flex h-screen bg-window text-foreground" aria-busy={loading}>
      <aside className="flex w-[220px] shrink-0 flex-col gap-4 p-4">
        <div className="flex items-center gap-2.5">
          <img src={logoFor(config.appearance.colorMode)} alt="" className="size-9 rounded-lg" />
          <div>
            <div className="text-sm font-semibold tracking-wide">VELTO</div>
            <div className="text-xs text-muted-foreground">{t("localProjectLauncher")}</div>
          </div>
        </div>
        <nav aria-label={t("projects")}>
          <ul className="flex flex-col gap-0.5 text-sm" data-testid="category-list">
            <li className="flex h-10 items-center gap-2 rounded-lg bg-app-accent-soft px-3">
              <LayoutGrid className="size-4 text-app-accent" aria-hidden />
              <span className="flex-1">{t("allProjects")}</span>
              <span className="text-xs text-muted-foreground">{config.projects.length}</span>
            </li>
            {config.categories.map((category) => (
              <li key={category.id} className="flex h-10 items-center gap-2 px-3" data-category-id={category.id}>
                <FolderOpen className="size-4 text-muted-foreground" aria-hidden />
                <span className="flex-1 truncate">{categoryDisplayName(language, category)}</span>
                <span className="text-xs text-muted-foreground">{count(category.id) || ""}</span>
              </li>
            ))}
            <li className="flex h-10 items-center gap-2 px-3">
              <FolderOpen className="size-4 text-muted-foreground" aria-hidden />
              <span className="flex-1">{t("uncategorized")}</span>
              <span className="text-xs text-muted-foreground">{count() || ""}</span>
            </li>
          </ul>
        </nav>
      </aside>
      <main className="m-2 ml-0 flex min-w-0 flex-1 flex-col overflow-hidden rounded-xl border bg-card">
        <header className="flex items-center gap-3 border-b px-6 py-4">
          <LayoutGrid className="size-5 text-app-accent" aria-hidden />
          <h1 className="flex-1 text-lg font-semibold">{t("allProjects")}</h1>
          <ColorModeToggle />
        </header>
        <div className="min-h-0 flex-1 overflow-auto p-6">
          {config.projects.length === 0 ? (
            <div className="rounded-xl border border-dashed p-10 text-center" data-testid="empty-board">
              <div className="font-medium">{t("noProjects")}</div>
              <div className="mt-1 text-sm text-muted-foreground">{t("noProjectsHint")}</div>
            </div>
          ) : (
            <ul className="divide-y rounded-xl border" data-testid="project-list">
              {config.projects.map((project) => (
                <ProjectRow key={project.id} project={project} />
              ))}
            </ul>
          )}
        </div>
      </main>
    </div>
  );
}
