import { useSortable } from "@dnd-kit/sortable";
import { memo, type CSSProperties } from "react";
import { CSS } from "@dnd-kit/utilities";
import type { Project, RepositoryState } from "../state/types";
import type { ViewMode } from "./boardModel";
import type { BoardDragData } from "./dragIds";
import { cardFrame, ProjectBody, rowFrame } from "./ProjectCard";

interface SortableProjectProps {
  project: Project;
  folderMissing: boolean;
  repository: RepositoryState | undefined;
  mode: ViewMode;
  /** Place among the shown projects, and their number. */
  index: number;
  count: number;
  /** Top edge of the card's row within the list, its column, the grid's columns and gap. */
  top: number;
  column: number;
  columns: number;
  gap: number;
  dragDisabled: boolean;
  onFocusProject(projectId: string): void;
}

/** A share of the list's width: one column's width, or the left edge of a column. */
function columnWidth(columns: number, gap: number): string {
  return `calc((100% - ${(columns - 1) * gap}px) / ${columns})`;
}

function columnLeft(column: number, columns: number, gap: number): string {
  return column === 0 ? "0px" : `calc((100% - ${(columns - 1) * gap}px) / ${columns} * ${column} + ${column * gap}px)`;
}

/**
 * A card or list row that can be dragged as a whole, buttons included, and makes way for others.
 * It sits at its place in the list by index, so any subset of the list can be drawn alone.
 */
export const SortableProject = memo(function SortableProject(props: SortableProjectProps) {
  const { project, folderMissing, repository, mode, index, count, top, column, columns, gap, dragDisabled, onFocusProject } = props;
  const data: BoardDragData = { type: "project", projectId: project.id };
  const { setNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({
    id: project.id,
    data,
    disabled: dragDisabled,
  });
  const style: CSSProperties = {
    position: "absolute",
    top,
    left: columnLeft(column, columns, gap),
    width: columnWidth(columns, gap),
    transform: CSS.Translate.toString(transform),
    transition,
    opacity: isDragging ? 0.5 : undefined,
  };
  const frame = mode === "card" ? cardFrame : `${rowFrame} ${index > 0 ? "border-t" : ""}`;
  return (
    <div
      ref={setNodeRef}
      style={style}
      {...attributes}
      {...listeners}
      role="listitem"
      tabIndex={undefined}
      // Only dragging is off while the board is sorted by use; the card and its buttons work.
      aria-disabled={undefined}
      aria-posinset={index + 1}
      aria-setsize={count}
      // React passes focus up from portals too, so an open card menu keeps its card drawn.
      onFocus={() => onFocusProject(project.id)}
      data-project-id={project.id}
      className={`${frame} ${dragDisabled ? "" : "active:cursor-grabbing"} ${isDragging ? "z-10" : ""}`}
    >
      <ProjectBody project={project} folderMissing={folderMissing} repository={repository} mode={mode} />
    </div>
  );
});
