import { useDroppable } from "@dnd-kit/core";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { FolderOpen, LayoutGrid } from "lucide-react";
import type { CSSProperties, MouseEvent, ReactNode, Ref } from "react";
import type { ProjectCategory } from "../state/types";
import { categorySortId, categoryTargetId, uncategorizedTargetId, type BoardDragData } from "./dragIds";

interface EntryProps {
  icon: ReactNode;
  label: string;
  count: number;
  selected: boolean;
  /** A project is held over the entry and would land in it. */
  dropHighlight?: boolean;
  onSelect(): void;
  onContextMenu(event: MouseEvent): void;
  nodeRef?: Ref<HTMLButtonElement>;
  style?: CSSProperties;
  dragProps?: object;
  dataAttributes?: Record<string, string>;
  className?: string;
}

/** One 2.5rem entry of the navigation list: icon, label and the number of its projects. */
function Entry({ icon, label, count, selected, dropHighlight, onSelect, onContextMenu, nodeRef, style, dragProps, dataAttributes, className }: EntryProps) {
  const tone = dropHighlight
    ? "border-app-accent-border bg-app-accent-soft text-foreground"
    : selected
      ? "border-transparent bg-app-accent-soft text-foreground font-medium"
      : "border-transparent text-foreground/80 hover:bg-black/[0.045] hover:text-foreground dark:hover:bg-white/[0.06]";
  return (
    <button
      ref={nodeRef}
      type="button"
      style={style}
      {...dragProps}
      {...dataAttributes}
      aria-current={selected ? "true" : undefined}
      onClick={onSelect}
      onContextMenu={onContextMenu}
      className={`group relative flex h-10 w-full items-center gap-2.5 rounded-lg border px-2.5 text-left text-[0.8125rem] transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring/50 ${tone} ${className ?? ""}`}
    >
      <span className={`shrink-0 ${selected || dropHighlight ? "text-app-accent" : "text-muted-foreground group-hover:text-foreground/70"}`}>{icon}</span>
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {count > 0 && (
        <span className={`shrink-0 text-xs tabular-nums ${selected ? "text-app-accent" : "text-muted-foreground"}`}>{count}</span>
      )}
    </button>
  );
}

const entryIcon = "size-4";

function FolderWithDot() {
  return (
    <span className="relative block">
      <FolderOpen className={entryIcon} aria-hidden />
      <span className="absolute -top-0.5 -right-0.5 size-1.5 rounded-full bg-current ring-2 ring-window" />
    </span>
  );
}

interface FixedEntryProps {
  label: string;
  count: number;
  selected: boolean;
  onSelect(): void;
  onContextMenu(event: MouseEvent): void;
}

export function AllProjectsEntry(props: FixedEntryProps) {
  return <Entry {...props} icon={<LayoutGrid className={entryIcon} aria-hidden />} dataAttributes={{ "data-entry": "all" }} />;
}

/** The last entry: a drop target that takes projects out of every category. */
export function UncategorizedEntry({ projectDragging, ...props }: FixedEntryProps & { projectDragging: boolean }) {
  const data: BoardDragData = { type: "uncategorized" };
  const { setNodeRef, isOver } = useDroppable({ id: uncategorizedTargetId, data });
  return (
    <Entry
      {...props}
      nodeRef={setNodeRef}
      icon={<FolderWithDot />}
      dropHighlight={projectDragging && isOver}
      dataAttributes={{ "data-entry": "uncategorized" }}
    />
  );
}

/** A category entry: sortable among the categories and a drop target for projects. */
export function CategoryNavItem({
  category,
  projectDragging,
  ...props
}: FixedEntryProps & { category: ProjectCategory; projectDragging: boolean }) {
  const sortData: BoardDragData = { type: "category-sort", categoryId: category.id };
  const targetData: BoardDragData = { type: "category", categoryId: category.id };
  const sortable = useSortable({ id: categorySortId(category.id), data: sortData, disabled: projectDragging });
  const target = useDroppable({ id: categoryTargetId(category.id), data: targetData });
  const setRef = (node: HTMLButtonElement | null) => {
    sortable.setNodeRef(node);
    target.setNodeRef(node);
  };
  return (
    <Entry
      {...props}
      nodeRef={setRef}
      icon={<FolderOpen className={entryIcon} aria-hidden />}
      dropHighlight={projectDragging && target.isOver}
      style={{
        transform: CSS.Translate.toString(sortable.transform),
        transition: sortable.transition,
        opacity: sortable.isDragging ? 0.6 : undefined,
        zIndex: sortable.isDragging ? 10 : undefined,
      }}
      dragProps={{ ...sortable.attributes, ...sortable.listeners }}
      dataAttributes={{ "data-category-id": category.id }}
      className={sortable.isDragging ? "bg-card shadow-sm" : undefined}
    />
  );
}
