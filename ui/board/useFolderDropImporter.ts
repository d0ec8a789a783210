import { useEffect, useRef } from "react";
import { toast } from "../components/toast";
import type { Translator } from "../i18n/useTranslator";
import { isDesktopApp, onFileDrop } from "../shell";
import { useApp } from "../state/appContext";
import { filterDirs } from "../state/commands";
import { errorText } from "../state/errors";
import { selectedCategoryId, type BoardSelection } from "./boardModel";
import { planFolderDrop, projectForFolder } from "./folderDrop";

/**
 * Folders dropped onto the window become projects in the selected category. Only drops count:
 * entering, hovering and leaving with files show nothing.
 */
export function useFolderDropImporter(selection: BoardSelection, translator: Translator): void {
  const { config, addProject } = useApp();
  // The handler stays subscribed for the board's life and reads the latest values from here.
  const latest = useRef({ config, addProject, selection, translator });
  latest.current = { config, addProject, selection, translator };

  useEffect(() => {
    if (!isDesktopApp()) return;
    return onFileDrop((event) => {
      if (event.type !== "drop") return;
      void importFolders(event.paths);
    });

    async function importFolders(paths: string[]) {
      const { t } = latest.current.translator;
      try {
        const plan = planFolderDrop(await filterDirs(paths), latest.current.config.projects);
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
