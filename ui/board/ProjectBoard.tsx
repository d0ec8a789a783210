import { Clock } from "lucide-react";
import { lazy, Suspense, useCallback, useMemo, useState } from "react";
import type { Project } from "../state/types";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import { BoardActionsContext } from "./boardActions";
import { BoardContextMenu, type BoardMenuRequest } from "./BoardContextMenu";
import { BoardDragContext } from "./BoardDragContext";
import { BoardHeader } from "./BoardHeader";
import { allEntry, headerTitle, orderProjects, selectedCategoryId, visibleProjects, type BoardSelection, type ViewMode } from "./boardModel";
import { CategoryDeleteDialog, CategoryNameDialog, type CategoryNameRequest } from "./CategoryDialogs";
import { ProjectArea } from "./ProjectArea";
import { Sidebar } from "./Sidebar";
import { useBoardActionHandlers } from "./useBoardActionHandlers";
import { useFolderDropImporter } from "./useFolderDropImporter";
import { useMissingFolders } from "./useMissingFolders";
import { useRepositoryStates } from "./useRepositoryStates";
import { toast } from "../components/toast";
import type { FolderScan } from "../dialogs/DiscoveryDialog";
import { openDialog } from "../shell";
import { errorText } from "../state/errors";
import { usePaletteShortcut } from "../palette/usePaletteShortcut";

/** Why the cards do not move while the board is sorted by use. */
function DragDisabledHint() {
  const { t } = useTranslator();
  return (
    <p data-testid="drag-disabled-hint" className="-mt-2 mb-3 flex items-center gap-1.5 text-xs text-muted-foreground">
      <Clock className="size-3.5 shrink-0" aria-hidden />
      {t("dragDisabledByOrder")}
    </p>
  );
}

/** The whole main window: sidebar, header and the selected entry's projects. */
// The editor's code (its form, icon picker and colour picker) is a chunk of its own, fetched
// when it first opens.
const ProjectEditorDialog = lazy(() => import("../dialogs/ProjectEditorDialog"));
// Likewise the settings dialog, with its tabs.
const SettingsDialog = lazy(() => import("../dialogs/settings/SettingsDialog"));
// And the add-from-folder dialog.
const DiscoveryDialog = lazy(() => import("../dialogs/DiscoveryDialog"));
// And the launch palette.
const ProjectPalette = lazy(() => import("../palette/ProjectPalette"));

/** Folders to scan for repositories, or scans a folder drop has made already. */
interface DiscoveryRequest {
  folders: string[];
  scans?: FolderScan[];
}

/** The project editor is open on a project, or for a new one when `project` is null. */
interface ProjectEditorRequest {
  project: Project | null;
}

export function ProjectBoard() {
  const { config, loadCount } = useApp();
  const translator = useTranslator();
  const { language, t } = translator;
  const [search, setSearch] = useState("");
  const [viewMode, setViewMode] = useState<ViewMode>("card");
  const [selection, setSelection] = useState<BoardSelection>(allEntry);
  const [menu, setMenu] = useState<BoardMenuRequest | null>(null);
  const [nameDialog, setNameDialog] = useState<CategoryNameRequest | null>(null);
  const [deleteCategoryId, setDeleteCategoryId] = useState<string | null>(null);
  const [draggedProjectId, setDraggedProjectId] = useState<string | null>(null);
  const [editor, setEditor] = useState<ProjectEditorRequest | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // Mounted on first use and kept, so it opens again at once.
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [paletteUsed, setPaletteUsed] = useState(false);
  if (paletteOpen && !paletteUsed) setPaletteUsed(true);
  usePaletteShortcut(paletteOpen, setPaletteOpen);
  const openPalette = useCallback(() => setPaletteOpen(true), []);
  const closePalette = useCallback(() => setPaletteOpen(false), []);
  // Held as state, not a ref: the board may mount with its cards, whose visible rows must be
  // read from the scrolling area in the same commit, before an ancestor's ref would be attached.
  const [content, setContent] = useState<HTMLDivElement | null>(null);
  const openProjectEditor = useCallback((project: Project | null) => setEditor({ project }), []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const [discovery, setDiscovery] = useState<DiscoveryRequest | null>(null);
  const findProjectsInFolder = useCallback(() => {
    void (async () => {
      try {
        const folder = await openDialog({ directory: true, startFolder: "~", title: translator.t("chooseScanFolder") });
        if (folder !== null) setDiscovery({ folders: [folder] });
      } catch (error) {
        toast.error(translator.t("discoverFailed", { error: errorText(error) }));
      }
    })();
  }, [translator]);
  const chooseRepositories = useCallback(
    (scans: FolderScan[]) => setDiscovery({ folders: scans.map((scan) => scan.folder), scans }),
    [],
  );
  const actions = useBoardActionHandlers(openProjectEditor, openSettings, findProjectsInFolder);
  useFolderDropImporter(selection, translator, chooseRepositories);
  const missingFolders = useMissingFolders(config.projects, loadCount);
  const repositoryStates = useRepositoryStates(config.projects);
  const closeDiscovery = useCallback(() => setDiscovery(null), []);

  const projectOrder = config.appearance.projectOrder;
  const sortedByUse = projectOrder === "recent";
  const visible = useMemo(
    () => orderProjects(visibleProjects(config.projects, selection, search), projectOrder),
    [config.projects, selection, search, projectOrder],
  );
  const closeMenu = useCallback(() => setMenu(null), []);
  const closeEditor = useCallback(() => setEditor(null), []);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);

  const renameCategory = (categoryId: string) => {
    const category = config.categories.find((entry) => entry.id === categoryId);
    if (category) setNameDialog({ type: "rename", categoryId, name: category.name });
  };

  return (
    <BoardActionsContext.Provider value={actions}>
      <BoardDragContext
        visible={visible}
        missingFolders={missingFolders}
        repositoryStates={repositoryStates}
        viewMode={viewMode}
        draggedProjectId={draggedProjectId}
        onDraggedProject={setDraggedProjectId}
      >
        <div className="flex h-screen overflow-hidden bg-window text-foreground">
          <Sidebar selection={selection} onSelect={setSelection} projectDragging={draggedProjectId !== null} onMenu={setMenu} />
          <main className="relative my-2 mr-2 min-w-0 flex-1 overflow-hidden rounded-2xl border bg-card dark:bg-[#1c1c1c]">
            <BoardHeader
              selection={selection}
              title={headerTitle(language, config.categories, selection, visible.length)}
              search={search}
              onSearch={setSearch}
              viewMode={viewMode}
              onViewMode={setViewMode}
              onOpenPalette={openPalette}
            />
            <div ref={setContent} className="h-full overflow-y-auto px-6 pt-[8rem] pb-6" data-testid="board-content">
              {sortedByUse && visible.length > 1 && <DragDisabledHint />}
              <ProjectArea
                projects={visible}
                missingFolders={missingFolders}
                repositoryStates={repositoryStates}
                mode={viewMode}
                searching={search !== ""}
                scroller={content}
                draggedProjectId={draggedProjectId}
                dragDisabled={sortedByUse}
              />
            </div>
          </main>
        </div>
      </BoardDragContext>
      {menu && (
        <BoardContextMenu
          menu={menu}
          onClose={closeMenu}
          onNewCategory={() => setNameDialog({ type: "create", name: t("categoryDefaultName", { count: config.categories.length + 1 }) })}
          onAddFromFolder={findProjectsInFolder}
          onRename={renameCategory}
          onDelete={setDeleteCategoryId}
        />
      )}
      {nameDialog && <CategoryNameDialog request={nameDialog} onClose={() => setNameDialog(null)} onCreated={setSelection} />}
      {deleteCategoryId !== null && (
        <CategoryDeleteDialog
          categoryId={deleteCategoryId}
          onClose={() => setDeleteCategoryId(null)}
          onDeleted={(categoryId) => setSelection((current) => (current === categoryId ? allEntry : current))}
        />
      )}
      {editor && (
        <Suspense fallback={null}>
          <ProjectEditorDialog project={editor.project} onClose={closeEditor} />
        </Suspense>
      )}
      {discovery && (
        <Suspense fallback={null}>
          <DiscoveryDialog
            folders={discovery.folders}
            scans={discovery.scans}
            categoryId={selectedCategoryId(selection)}
            onClose={closeDiscovery}
          />
        </Suspense>
      )}
      {paletteUsed && (
        <Suspense fallback={null}>
          <ProjectPalette open={paletteOpen} onClose={closePalette} />
        </Suspense>
      )}
      {settingsOpen && (
        <Suspense fallback={null}>
          <SettingsDialog onClose={closeSettings} />
        </Suspense>
      )}
    </BoardActionsContext.Provider>
  );
}
