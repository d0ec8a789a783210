import {
  defaultDropAnimationSideEffects,
  DndContext,
  DragOverlay,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
  type DropAnimation,
} from "@dnd-kit/core";
import type { ReactNode } from "react";
import { useApp } from "../state/appContext";
import type { AppConfig, Project, RepositoryState } from "../state/types";
import { boardCollisionRule } from "./boardCollisionRule";
import type { ViewMode } from "./boardModel";
import { moveProjectToCategory, reorderCategories, reorderVisibleProjects } from "./boardOperations";
import { categorySortPrefix, categoryTargetPrefix, isCategoryDrag, uncategorizedTargetId } from "./dragIds";
import { ProjectCard } from "./ProjectCard";

/** A press becomes a drag only beyond this distance; anything less stays a click. */
export const dragActivationDistance = 6;

const dropAnimation: DropAnimation = {
  duration: 250,
  easing: "ease",
  sideEffects: defaultDropAnimationSideEffects({ styles: { active: { opacity: "0" } } }),
};

interface BoardDragContextProps {
  visible: Project[];
  /** Folders that are not existing folders, so the dragged card keeps its mark. */
  missingFolders: ReadonlySet<string>;
  repositoryStates: ReadonlyMap<string, RepositoryState>;
  viewMode: ViewMode;
  draggedProjectId: string | null;
  onDraggedProject(projectId: string | null): void;
  children: ReactNode;
}

/** One drag context over sidebar and content; every result is stored silently. */
export function BoardDragContext(props: BoardDragContextProps) {
  const { visible, missingFolders, repositoryStates, viewMode, draggedProjectId, onDraggedProject, children } = props;
  const { held, updateConfig } = useApp();
  const { config } = held;
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: dragActivationDistance } }),
  );

  const store = (next: AppConfig | null) => {
    if (next) void updateConfig(next, held, { silent: true }).catch(() => undefined);
  };

  const onDragStart = ({ active }: DragStartEvent) => {
    onDraggedProject(isCategoryDrag(active.id) ? null : String(active.id));
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    onDraggedProject(null);
    if (!over) return;
    const activeId = String(active.id);
    const overId = String(over.id);
    if (isCategoryDrag(activeId)) {
      if (overId.startsWith(categorySortPrefix)) {
        store(reorderCategories(config, activeId.slice(categorySortPrefix.length), overId.slice(categorySortPrefix.length)));
      }
      return;
    }
    if (overId === uncategorizedTargetId) store(moveProjectToCategory(config, activeId, null));
    else if (overId.startsWith(categoryTargetPrefix)) store(moveProjectToCategory(config, activeId, overId.slice(categoryTargetPrefix.length)));
    else store(reorderVisibleProjects(config, visible.map((project) => project.id), activeId, overId));
  };

  const dragged = draggedProjectId === null ? undefined : config.projects.find((project) => project.id === draggedProjectId);
  return (
    <DndContext
      sensors={sensors}
      collisionDetection={boardCollisionRule}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
      onDragCancel={() => onDraggedProject(null)}
    >
      {children}
      <DragOverlay dropAnimation={dropAnimation} zIndex={60}>
        {dragged ? (
          <div className="velto-drag-preview pointer-events-none" data-testid="drag-preview">
            <ProjectCard project={dragged} folderMissing={missingFolders.has(dragged.path)}
              repository={repositoryStates.get(dragged.path)}
              mode={viewMode}
            />
          </div>
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}
