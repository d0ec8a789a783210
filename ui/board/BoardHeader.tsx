import { ArrowDownUp, Check, Command, FolderOpen, FolderSearch, LayoutGrid, List, Moon, Plus, Search, Settings, Sun } from "lucide-react";
import { LazyDropdownMenu } from "../components/LazyDropdownMenu";
import type { AppConfig, ProjectOrder } from "../state/types";
import { paletteShortcut } from "../palette/usePaletteShortcut";
import { iconButton, menuPanel, primaryButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import { useBoardActions } from "./boardActions";
import { allEntry, type BoardSelection, type ViewMode } from "./boardModel";
import { toggleColorMode } from "./boardOperations";

interface BoardHeaderProps {
  selection: BoardSelection;
  title: string;
  search: string;
  onSearch(text: string): void;
  viewMode: ViewMode;
  onViewMode(mode: ViewMode): void;
  onOpenPalette(): void;
}

function ViewSwitch({ viewMode, onViewMode }: Pick<BoardHeaderProps, "viewMode" | "onViewMode">) {
  const { t } = useTranslator();
  const option = (mode: ViewMode, label: string, Icon: typeof List) => (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={viewMode === mode}
      onClick={() => onViewMode(mode)}
      className={`inline-flex size-8 items-center justify-center rounded-md transition-colors ${
        viewMode === mode
          ? "bg-app-accent-soft text-app-accent"
          : "text-muted-foreground hover:bg-black/[0.05] hover:text-foreground dark:hover:bg-white/[0.08]"
      }`}
    >
      <Icon className="size-4" aria-hidden />
    </button>
  );
  return (
    <div className="flex shrink-0 items-center gap-0.5 rounded-lg border bg-card p-0.5 shadow-xs dark:bg-white/[0.04]">
      {option("card", t("cardView"), LayoutGrid)}
      {option("list", t("listView"), List)}
    </div>
  );
}

function withProjectOrder(config: AppConfig, order: ProjectOrder): AppConfig {
  const appearance = { ...config.appearance };
  // Manual is the default, left out of the file.
  if (order === "recent") appearance.projectOrder = "recent";
  else delete appearance.projectOrder;
  return { ...config, appearance };
}

/** The board's order, kept in the document: manual (the document's own) or by recent use. */
function OrderMenu() {
  const { held, updateConfig } = useApp();
  const { t } = useTranslator();
  const current: ProjectOrder = held.config.appearance.projectOrder === "recent" ? "recent" : "manual";
  const choose = (order: ProjectOrder) => {
    if (order !== current) void updateConfig(withProjectOrder(held.config, order), held, { silent: true }).catch(() => undefined);
  };
  const item = (order: ProjectOrder, label: string) => ({
    key: order,
    icon: order === current ? <Check aria-hidden /> : <span aria-hidden className="size-4" />,
    label,
    checked: order === current,
    onSelect: () => choose(order),
  });
  const currentLabel = current === "recent" ? t("projectOrderRecent") : t("projectOrderManual");
  return (
    <LazyDropdownMenu
      // The accent says at a glance that the board is not in its own order.
      triggerClassName={current === "recent" ? iconButton.replace("text-muted-foreground", "text-app-accent") : iconButton}
      triggerLabel={t("projectOrder", { order: currentLabel })}
      triggerTitle={t("projectOrder", { order: currentLabel })}
      trigger={<ArrowDownUp className="size-4" aria-hidden />}
      align="end"
      sideOffset={4}
      contentClassName={`${menuPanel} min-w-[10rem]`}
      items={[item("manual", t("projectOrderManual")), item("recent", t("projectOrderRecent"))]}
    />
  );
}

/** The translucent band over the top of the content: title and actions, search and view switch. */
export function BoardHeader({ selection, title, search, onSearch, viewMode, onViewMode, onOpenPalette }: BoardHeaderProps) {
  const { held, updateConfig } = useApp();
  const { t } = useTranslator();
  const { openProjectEditor, openSettings, findProjectsInFolder } = useBoardActions();
  const dark = held.config.appearance.colorMode === "dark";
  const toggleLabel = dark ? t("switchToLight") : t("switchToDark");
  const TitleIcon = selection === allEntry ? LayoutGrid : FolderOpen;
  return (
    <header className="absolute inset-x-0 top-0 z-30 flex h-[var(--board-header-height)] flex-col justify-center gap-3 border-b border-black/[0.06] bg-card/75 px-6 backdrop-blur-xl backdrop-saturate-150 dark:border-white/[0.06] dark:bg-[#1c1c1c]/75">
      <div className="flex items-center gap-3">
        <TitleIcon className="size-5 shrink-0 text-app-accent" aria-hidden />
        <h1 className="min-w-0 flex-1 truncate text-lg leading-7 font-semibold tracking-[-0.01em]" data-testid="board-title">
          {title}
        </h1>
        <button
          type="button"
          className={iconButton}
          aria-label={t("openPalette")}
          aria-keyshortcuts={paletteShortcut === "⌘K" ? "Meta+K" : "Control+K"}
          title={t("openPaletteWithShortcut", { shortcut: paletteShortcut })}
          onClick={onOpenPalette}
          data-testid="open-palette"
        >
          <Command className="size-4" aria-hidden />
        </button>
        <button type="button" className={primaryButton} onClick={() => openProjectEditor(null)}>
          <Plus className="size-4" aria-hidden />
          {t("newProject")}
        </button>
        <button
          type="button"
          className={iconButton}
          aria-label={t("addFromFolder")}
          title={t("addFromFolder")}
          onClick={findProjectsInFolder}
        >
          <FolderSearch className="size-4" aria-hidden />
        </button>
        <button
          type="button"
          className={iconButton}
          aria-label={toggleLabel}
          title={toggleLabel}
          onClick={() => void updateConfig(toggleColorMode(held.config), held, { silent: true }).catch(() => undefined)}
        >
          {dark ? <Sun className="size-4" aria-hidden /> : <Moon className="size-4" aria-hidden />}
        </button>
        <button type="button" className={iconButton} aria-label={t("settings")} title={t("settings")} onClick={openSettings}>
          <Settings className="size-4" aria-hidden />
        </button>
      </div>
      <div className="flex items-center gap-3">
        <label className="relative min-w-0 flex-1">
          <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
          {/* The engine's clear button is hidden outright: WebKit (seen with WebKitGTK 2.50) draws it from an
              SVG image and builds a document of its own for it even while the field is empty. Escape still clears. */}
          <input
            type="search"
            value={search}
            onChange={(event) => onSearch(event.target.value)}
            placeholder={t("searchProjects")}
            aria-label={t("searchProjects")}
            spellCheck={false}
            className="h-9 w-full rounded-lg border bg-card pr-3 pl-9 text-sm shadow-xs outline-none transition-[border-color,box-shadow] placeholder:text-muted-foreground/80 focus:border-app-accent focus:ring-3 focus:ring-app-accent-soft dark:bg-white/[0.04] [&::-webkit-search-cancel-button]:hidden"
          />
        </label>
        <OrderMenu />
        <ViewSwitch viewMode={viewMode} onViewMode={onViewMode} />
      </div>
    </header>
  );
}
