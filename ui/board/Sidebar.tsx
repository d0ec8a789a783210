import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { memo, useMemo, type MouseEvent } from "react";
import { logoMarkupFor } from "../assets/logo";
import { categoryDisplayName } from "../i18n/translate";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import { allEntry, entryCounts, uncategorizedEntry, type BoardSelection } from "./boardModel";
import { AllProjectsEntry, CategoryNavItem, UncategorizedEntry } from "./CategoryNavItem";
import type { BoardMenuRequest } from "./BoardContextMenu";
import { categorySortId } from "./dragIds";
import { McpStatusCard } from "./McpStatusCard";

interface SidebarProps {
  selection: BoardSelection;
  onSelect(selection: BoardSelection): void;
  projectDragging: boolean;
  onMenu(request: BoardMenuRequest): void;
}

export const Sidebar = memo(function Sidebar({ selection, onSelect, projectDragging, onMenu }: SidebarProps) {
  const { config } = useApp();
  const { language, t } = useTranslator();
  const counts = useMemo(() => entryCounts(config.projects), [config.projects]);
  // The web view's own menu never shows here; the fixed entries open nothing.
  const suppress = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };
  const blankMenu = (event: MouseEvent) => {
    event.preventDefault();
    onMenu({ type: "blank", x: event.clientX, y: event.clientY });
  };
  return (
    <aside className="flex w-[220px] shrink-0 flex-col pt-4 pb-3 pl-3 pr-2.5">
      <div className="flex items-center gap-2.5 px-1.5 pb-5">
        <span
          aria-hidden
          className="size-9 shrink-0 overflow-hidden rounded-[0.625rem] shadow-sm [&>svg]:size-full"
          dangerouslySetInnerHTML={{ __html: logoMarkupFor(config.appearance.colorMode) }}
        />
        <div className="min-w-0">
          <div className="text-[0.9375rem] leading-5 font-semibold tracking-[0.14em]">VELTO</div>
          <div className="truncate text-xs leading-4 text-muted-foreground">{t("localProjectLauncher")}</div>
        </div>
      </div>
      <nav
        aria-label={t("projects")}
        data-testid="category-list"
        onContextMenu={blankMenu}
        className="velto-no-scrollbar -mx-1 min-h-0 flex-1 overflow-y-auto px-1 pb-2"
      >
        <div className="flex flex-col gap-0.5">
          <AllProjectsEntry
            label={t("allProjects")}
            count={counts.all}
            selected={selection === allEntry}
            onSelect={() => onSelect(allEntry)}
            onContextMenu={suppress}
          />
          <SortableContext items={config.categories.map((category) => categorySortId(category.id))} strategy={verticalListSortingStrategy}>
            {config.categories.map((category) => (
              <CategoryNavItem
                key={category.id}
                category={category}
                label={categoryDisplayName(language, category)}
                count={counts.byCategory.get(category.id) ?? 0}
                selected={selection === category.id}
                projectDragging={projectDragging}
                onSelect={() => onSelect(category.id)}
                onContextMenu={(event) => {
                  suppress(event);
                  onMenu({ type: "category", categoryId: category.id, x: event.clientX, y: event.clientY });
                }}
              />
            ))}
          </SortableContext>
          <UncategorizedEntry
            label={t("uncategorized")}
            count={counts.uncategorized}
            selected={selection === uncategorizedEntry}
            projectDragging={projectDragging}
            onSelect={() => onSelect(uncategorizedEntry)}
            onContextMenu={suppress}
          />
        </div>
      </nav>
      <McpStatusCard />
    </aside>
  );
});
