import { FolderPlus, FolderSearch, PencilLine, Trash2 } from "lucide-react";
import { useEffect } from "react";
import { menuItem, menuPanel } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";

export type BoardMenuRequest =
  | { type: "blank"; x: number; y: number }
  | { type: "category"; categoryId: string; x: number; y: number };

interface BoardContextMenuProps {
  menu: BoardMenuRequest;
  onClose(): void;
  onNewCategory(): void;
  onAddFromFolder(): void;
  onRename(categoryId: string): void;
  onDelete(categoryId: string): void;
}

/** The sidebar's right-click menu, with its top-left corner at the pointer. */
export function BoardContextMenu({ menu, onClose, onNewCategory, onAddFromFolder, onRename, onDelete }: BoardContextMenuProps) {
  const { t } = useTranslator();
  useEffect(() => {
    const close = () => onClose();
    const closeOnEscape = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("click", close);
    window.addEventListener("blur", close);
    window.addEventListener("keydown", closeOnEscape);
    return () => {
      window.removeEventListener("click", close);
      window.removeEventListener("blur", close);
      window.removeEventListener("keydown", closeOnEscape);
    };
  }, [onClose]);
  const item = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <div
      role="menu"
      data-testid="board-context-menu"
      style={{ left: menu.x, top: menu.y }}
      className={`${menuPanel} fixed`}
      onClick={(event) => event.stopPropagation()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      {menu.type === "blank" ? (
        <>
          <button type="button" role="menuitem" className={`${menuItem} w-full`} onClick={item(onNewCategory)}>
            <FolderPlus aria-hidden />
            {t("newCategory")}
          </button>
          <button type="button" role="menuitem" className={`${menuItem} w-full`} onClick={item(onAddFromFolder)}>
            <FolderSearch aria-hidden />
            {t("addFromFolder")}
          </button>
        </>
      ) : (
        <>
          <button type="button" role="menuitem" className={`${menuItem} w-full`} onClick={item(() => onRename(menu.categoryId))}>
            <PencilLine aria-hidden />
            {t("rename")}
          </button>
          <button
            type="button"
            role="menuitem"
            className={`${menuItem} w-full text-destructive [&_svg]:text-destructive`}
            onClick={item(() => onDelete(menu.categoryId))}
          >
            <Trash2 aria-hidden />
            {t("delete")}
          </button>
        </>
      )}
    </div>
  );
}
