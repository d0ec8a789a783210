import { Code, Copy, EllipsisVertical, ExternalLink, FolderSearch, SlidersHorizontal } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { ghostIconButton, menuItem, menuPanel } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import type { Project } from "../state/types";
import { useBoardActions } from "./boardActions";

/** The vertical-ellipsis menu of a card (with the edit item) or a list row (without it). */
export function ProjectActionsMenu({ project, withEdit }: { project: Project; withEdit: boolean }) {
  const { t } = useTranslator();
  const actions = useBoardActions();
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger className={ghostIconButton} aria-label={t("moreActions")} title={t("moreActions")}>
        <EllipsisVertical className="size-4" aria-hidden />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={4} className={`${menuPanel} min-w-[11rem]`}>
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
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
