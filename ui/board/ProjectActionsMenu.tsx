import { Code, Copy, EllipsisVertical, ExternalLink, FolderSearch, SlidersHorizontal } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { ghostIconButton, menuItem, menuPanel } from "../components/buttons";
import { LazyDropdownMenu } from "../components/LazyDropdownMenu";
import { useTranslator } from "../i18n/useTranslator";
import type { Project } from "../state/types";
import { useBoardActions } from "./boardActions";

/** The vertical-ellipsis menu of a card (with the edit item) or a list row (without it). */
export function ProjectActionsMenu({ project, withEdit }: { project: Project; withEdit: boolean }) {
  const { t } = useTranslator();
  const actions = useBoardActions();
  return (
    <LazyDropdownMenu
      triggerClassName={ghostIconButton}
      triggerLabel={t("moreActions")}
      triggerTitle={t("moreActions")}
      trigger={<EllipsisVertical className="size-4" aria-hidden />}
      align="end"
      sideOffset={4}
      contentClassName={`${menuPanel} min-w-[11rem]`}
    >
          {withEdit && (
            <DropdownMenu.Item className={menuItem} onSelect={() => actions.openProjectEditor(project)}>
              <SlidersHorizontal aria-hidden />
              {t("editProject")}
            </DropdownMenu.Item>
          )}
          <DropdownMenu.Item className={menuItem} onSelect={() => actions.openProjectInEditor(project)}>
            <Code aria-hidden />
            {t("openInEditor")}
          </DropdownMenu.Item>
          <DropdownMenu.Item className={menuItem} onSelect={() => actions.copyProjectPathToClipboard(project)}>
            <Copy aria-hidden />
            {t("copyProjectPath")}
          </DropdownMenu.Item>
          <DropdownMenu.Item className={menuItem} onSelect={() => actions.revealProjectFolder(project)}>
            <FolderSearch aria-hidden />
            {t("revealInFolder")}
          </DropdownMenu.Item>
          {project.url !== "" && (
            <DropdownMenu.Item className={menuItem} onSelect={() => actions.openProjectUrl(project)}>
              <ExternalLink aria-hidden />
              {t("openUrl")}
            </DropdownMenu.Item>
          )}
    </LazyDropdownMenu>
  );
}
