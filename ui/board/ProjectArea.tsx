import { rectSortingStrategy, SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { FolderPlus, Plus, SearchX } from "lucide-react";
import { primaryButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import type { Project } from "../state/types";
import { useBoardActions } from "./boardActions";
import type { ViewMode } from "./boardModel";
import { listColumns } from "./ProjectCard";
import { SortableProject } from "./SortableProject";

export function EmptyBoard() {
  const { t } = useTranslator();
  const { openProjectEditor } = useBoardActions();
  return (
    <div
      data-testid="empty-board"
      className="flex min-h-[360px] flex-col items-center justify-center rounded-2xl border-2 border-dashed px-8 py-12 text-center"
    >
      <div className="mb-5 flex size-14 items-center justify-center rounded-2xl bg-app-accent-soft text-app-accent">
        <FolderPlus className="size-7" strokeWidth={1.75} aria-hidden />
      </div>
      <h2 className="text-base font-semibold">{t("noProjects")}</h2>
      <p className="mt-1.5 max-w-sm text-sm leading-6 text-muted-foreground">{t("noProjectsHint")}</p>
      <button type="button" className={`${primaryButton} mt-6`} onClick={() => openProjectEditor(null)}>
        <Plus className="size-4" aria-hidden />
        {t("createFirstProject")}
      </button>
    </div>
  );
}

function NoSearchResults() {
  const { t } = useTranslator();
  return (
    <div
      data-testid="no-search-results"
      className="flex min-h-[280px] flex-col items-center justify-center rounded-2xl border bg-black/[0.015] px-8 py-12 text-center dark:bg-white/[0.02]"
    >
      <div className="mb-4 flex size-12 items-center justify-center rounded-2xl bg-black/[0.04] text-muted-foreground dark:bg-white/[0.06]">
        <SearchX className="size-6" strokeWidth={1.75} aria-hidden />
      </div>
      <h2 className="text-base font-semibold">{t("noSearchResults")}</h2>
      <p className="mt-1.5 max-w-sm text-sm leading-6 text-muted-foreground">{t("noSearchResultsHint")}</p>
    </div>
  );
}

function ListHeader() {
  const { t } = useTranslator();
  return (
    <div
      role="row"
      className={`${listColumns} sticky top-[calc(var(--board-header-height)-8rem)] z-20 h-10 rounded-t-2xl border-b bg-[#fafafa]/95 px-4 text-xs font-medium text-muted-foreground backdrop-blur dark:bg-[#262626]/95`}
    >
      <span role="columnheader">{t("projects")}</span>
      <span role="columnheader">{t("path")}</span>
      <span role="columnheader">{t("actions")}</span>
      <span role="columnheader" />
    </div>
  );
}

/** The shown projects as a grid of cards or a table of rows, or the panel that stands in for none. */
export function ProjectArea({ projects, mode, searching }: { projects: Project[]; mode: ViewMode; searching: boolean }) {
  if (projects.length === 0) return searching ? <NoSearchResults /> : <EmptyBoard />;
  const ids = projects.map((project) => project.id);
  if (mode === "card") {
    return (
      <SortableContext items={ids} strategy={rectSortingStrategy}>
        <div role="list" data-testid="project-grid" className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
          {projects.map((project) => (
            <SortableProject key={project.id} project={project} mode="card" />
          ))}
        </div>
      </SortableContext>
    );
  }
  return (
    <div role="table" data-testid="project-table" className="rounded-2xl border bg-card dark:bg-white/[0.02]">
      <ListHeader />
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        <div role="list">
          {projects.map((project) => (
            <SortableProject key={project.id} project={project} mode="list" />
          ))}
        </div>
      </SortableContext>
    </div>
  );
}
