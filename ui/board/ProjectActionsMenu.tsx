import { Code, Copy, EllipsisVertical, ExternalLink, FolderSearch, SlidersHorizontal } from "lucide-react";
import { ghostIconButton, menuPanel } from "../components/buttons";
import { LazyDropdownMenu, type DropdownMenuItem } from "../components/LazyDropdownMenu";
import { useTranslator } from "../i18n/useTranslator";
import type { Project } from "../state/types";
import { useBoardActions } from "./boardActions";

/** The vertical-ellipsis menu of a card (with the edit item) or a list row (without it). */
export function ProjectActionsMenu({ project, withEdit }: { project: Project; withEdit: boolean }) {
  const { t } = useTranslator();
  const actions = useBoardActions();
  const items: DropdownMenuItem[] = [
    ...(withEdit
      ? [
          {
            key: "edit",
            icon: <SlidersHorizontal aria-hidden />,
            label: t("editProject"),
            onSelect: () => actions.openProjectEditor(project),
          },
        ]
      : []),
    { key: "editor", icon: <Code aria-hidden />, label: t("openInEditor"), onSelect: () => actions.openProjectInEditor(project) },
    {
      key: "copy",
      icon: <Copy aria-hidden />,
      label: t("copyProjectPath"),
      onSelect: () => actions.copyProjectPathToClipboard(project),
    },
    {
      key: "reveal",
      icon: <FolderSearch aria-hidden />,
      label: t("revealInFolder"),
      onSelect: () => actions.revealProjectFolder(project),
    },
    ...(project.url !== ""
      ? [{ key: "url", icon: <ExternalLink aria-hidden />, label: t("openUrl"), onSelect: () => actions.openProjectUrl(project) }]
      : []),
  ];
  return (
    <LazyDropdownMenu
      triggerClassName={ghostIconButton}
      triggerLabel={t("moreActions")}
      triggerTitle={t("moreActions")}
      trigger={<EllipsisVertical className="size-4" aria-hidden />}
      align="end"
      sideOffset={4}
      contentClassName={`${menuPanel} min-w-[11rem]`}
      items={items}
    />
  );
}
