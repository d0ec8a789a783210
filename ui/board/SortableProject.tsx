import { useSortable } from "@dnd-kit/sortable";
import { memo } from "react";
import { CSS } from "@dnd-kit/utilities";
import type { Project } from "../state/types";
import type { ViewMode } from "./boardModel";
import type { BoardDragData } from "./dragIds";
import { cardFrame, ProjectCardBody, ProjectRowBody, rowFrame } from "./ProjectCard";

/** A card or list row that can be dragged as a whole, buttons included, and makes way for others. */
export const SortableProject = memo(function SortableProject({ project, mode }: { project: Project; mode: ViewMode }) {
  const data: BoardDragData = { type: "project", projectId: project.id };
  const { setNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({ id: project.id, data });
  const style = {
    transform: CSS.Translate.toString(transform),
    transition,
    opacity: isDragging ? 0.5 : undefined,
  };
  const frame = mode === "card" ? cardFrame : `${rowFrame} border-t first:border-t-0`;
  return (
    <div
      ref={setNodeRef}
      style={style}
      {...attributes}
      {...listeners}
      role="listitem"
      tabIndex={undefined}
      data-project-id={project.id}
      className={`${frame} relative active:cursor-grabbing ${isDragging ? "z-10" : ""}`}
    >
      {mode === "card" ? <ProjectCardBody project={project} /> : <ProjectRowBody project={project} />}
    </div>
  );
});
