import { useEffect, useRef } from "react";
import { toast } from "../components/toast";
import type { Translator } from "../i18n/useTranslator";
import { isDesktopApp, onFileDrop } from "../shell";
import { useApp } from "../state/appContext";
import { discoverProjects, filterDirs } from "../state/commands";
import { errorText } from "../state/errors";
import { selectedCategoryId, type BoardSelection } from "./boardModel";
import type { FolderScan } from "../dialogs/DiscoveryDialog";
import type { FolderEntry } from "../state/types";
import { planFolderDrop, projectForFolder, splitFolderDrop, type ScannedDrop } from "./folderDrop";

/** Scans each dropped folder for the repositories it holds; a folder that fails is taken as is. */
async function scanDropped(folders: readonly FolderEntry[]): Promise<ScannedDrop[]> {
  const scanned: ScannedDrop[] = [];
  for (const folder of folders) {
    try {
      scanned.push({ folder, discovery: await discoverProjects(folder.path, crypto.randomUUID()) });
    } catch {
      scanned.push({ folder, discovery: null });
    }
  }
  return scanned;
}

/**
 * Folders dropped onto the window become projects in the selected category. Only drops count:
 * entering, hovering and leaving with files show nothing. A dropped folder that holds
 * repositories without being one is not added itself: its repositories go to the add-from-folder
 * dialog (`chooseRepositories`), one dialog for all such folders of a drop.
 */
export function useFolderDropImporter(
  selection: BoardSelection,
  translator: Translator,
  chooseRepositories: (scans: FolderScan[]) => void,
): void {
  const { config, addProject } = useApp();
  // The handler stays subscribed for the board's life and reads the latest values from here.
  const latest = useRef({ config, addProject, selection, translator, chooseRepositories });
  latest.current = { config, addProject, selection, translator, chooseRepositories };

  useEffect(() => {
    if (!isDesktopApp()) return;
    return onFileDrop((event) => {
      if (event.type !== "drop") return;
      void importFolders(event.paths);
    });

    async function importFolders(paths: string[]) {
      const { t } = latest.current.translator;
      try {
        const folders = await filterDirs(paths);
        const { addNow, choose } = splitFolderDrop(await scanDropped(folders));
        if (choose.length > 0) {
          latest.current.chooseRepositories(
            choose.map(({ folder, discovery }) => ({ folder: folder.path, ...discovery })),
          );
          if (addNow.length === 0) return;
        }
        const plan = planFolderDrop(addNow, latest.current.config.projects);
        if (plan.kind === "noFolders") {
          toast.error(t("invalidFolderDrop"));
          return;
        }
        if (plan.kind === "allExist") {
          toast.info(t("foldersAlreadyExist"));
          return;
        }
        for (const folder of plan.folders) {
          const { config: current, selection: selected } = latest.current;
          const categoryId = selectedCategoryId(selected);
          const known = categoryId !== undefined && current.categories.some((category) => category.id === categoryId);
          await latest.current.addProject(projectForFolder(folder, known ? categoryId : undefined));
        }
        toast.success(t("importedProjects", { count: plan.folders.length }));
      } catch (error) {
        toast.error(latest.current.translator.t("importProjectsFailed", { error: errorText(error) }));
      }
    }
  }, []);
}
