import { rectSortingStrategy, SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { FolderPlus, FolderSearch, Plus, SearchX } from "lucide-react";
import { memo, useMemo, useRef, useState } from "react";
import { primaryButton, secondaryButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import type { Project, RepositoryState } from "../state/types";
import { useBoardActions } from "./boardActions";
import type { ViewMode } from "./boardModel";
import { listColumns } from "./ProjectCard";
import { SortableProject } from "./SortableProject";
import { useGridColumns, useItemHeight, useVisibleRange } from "./useVisibleRows";
import { itemPlacement, listHeight, renderedIndices, type RowLayout } from "./visibleRows";

export function EmptyBoard() {
  const { t } = useTranslator();
  const { openProjectEditor, findProjectsInFolder } = useBoardActions();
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
      <div className="mt-6 flex flex-wrap items-center justify-center gap-2">
        <button type="button" className={primaryButton} onClick={() => openProjectEditor(null)}>
          <Plus className="size-4" aria-hidden />
          {t("createFirstProject")}
        </button>
        <button type="button" className={secondaryButton} onClick={findProjectsInFolder}>
          <FolderSearch className="size-4" aria-hidden />
          {t("findProjectsInFolder")}
        </button>
      </div>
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

interface ProjectAreaProps {
  projects: Project[];
  /** Folders of projects that are not existing folders; their cards carry a mark. */
  missingFolders: ReadonlySet<string>;
  repositoryStates: ReadonlyMap<string, RepositoryState>;
  mode: ViewMode;
  searching: boolean;
  /** The board's scrolling content area, whose view decides which cards are drawn. */
  scroller: HTMLElement | null;
  draggedProjectId: string | null;
  /** The cards stay where the board's order puts them (sorted by use). */
  dragDisabled: boolean;
}

/** The shown projects as a grid of cards or a table of rows, or the panel that stands in for none. */
export const ProjectArea = memo(function ProjectArea({ mode, searching, ...shown }: ProjectAreaProps) {
  if (shown.projects.length === 0) return searching ? <NoSearchResults /> : <EmptyBoard />;
  if (mode === "card") return <ProjectGrid {...shown} />;
  return (
    <div role="table" data-testid="project-table" className="rounded-2xl border bg-card dark:bg-white/[0.02]">
      <ListHeader />
      <VisibleProjectRows {...shown} mode="list" columns={1} />
    </div>
  );
});

type GridProps = Pick<
  ProjectAreaProps,
  "projects" | "missingFolders" | "repositoryStates" | "scroller" | "draggedProjectId" | "dragDisabled"
>;

function ProjectGrid(props: GridProps) {
  return <VisibleProjectRows {...props} mode="card" columns={useGridColumns()} />;
}

// Heights of a card and a list row as drawn, used until the first one is measured.
const estimatedHeight: Record<ViewMode, number> = { card: 184, list: 74 };
// Where the list starts in the scrolling area (its 8rem top padding, under the header), until
// the view is read: the first frame then draws only the rows the window shows.
const estimatedListTop = 128;
const gridGap = 16;

interface VisibleProjectRowsProps extends GridProps {
  mode: ViewMode;
  columns: number;
}

/**
 * Cards (or rows) placed by index at fixed steps, drawn only near the view; the container has
 * the whole list's height. The dragged card and the card holding the focus stay drawn wherever
 * the view goes: dragging scrolls the area, and focus must not drop to the page.
 */
function VisibleProjectRows(props: VisibleProjectRowsProps) {
  const { projects, missingFolders, repositoryStates, mode, columns, scroller, draggedProjectId, dragDisabled } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const [focusedProjectId, setFocusedProjectId] = useState<string | null>(null);
  const ids = useMemo(() => projects.map((project) => project.id), [projects]);
  const gap = mode === "card" ? gridGap : 0;
  const stride = useItemHeight(listRef, estimatedHeight[mode]) + gap;
  const layout: RowLayout = { count: projects.length, columns, stride, gap };
  const range = useVisibleRange(scroller, listRef, layout, estimatedListTop);
  const pinned = [draggedProjectId, focusedProjectId].map((id) => (id === null ? -1 : ids.indexOf(id)));
  const items = renderedIndices(range, pinned, projects.length).map((index) => {
    const project = projects[index]!;
    const { top, column } = itemPlacement(index, layout);
    return (
      <SortableProject
        key={project.id}
        project={project}
        folderMissing={missingFolders.has(project.path)}
        repository={repositoryStates.get(project.path)}
        mode={mode}
        index={index}
        count={projects.length}
        top={top}
        column={column}
        columns={columns}
        gap={gap}
        dragDisabled={dragDisabled}
        onFocusProject={setFocusedProjectId}
      />
    );
  });
  return (
    <SortableContext items={ids} strategy={mode === "card" ? rectSortingStrategy : verticalListSortingStrategy}>
      <div
        ref={listRef}
        role="list"
        data-testid={mode === "card" ? "project-grid" : undefined}
        className="relative"
        style={{ height: listHeight(layout) }}
      >
        {items}
      </div>
    </SortableContext>
  );
}
