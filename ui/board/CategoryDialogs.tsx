import { useState, type FormEvent } from "react";
import { AppDialog } from "../components/Dialog";
import { destructiveButton, primaryButton, secondaryButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import { replaceCategories } from "./boardOperations";

export type CategoryNameRequest = { type: "create"; name: string } | { type: "rename"; categoryId: string; name: string };

const dialogWidth = "28rem";

/** Names a new category or renames one; a failed save keeps the dialog open with its text. */
export function CategoryNameDialog({
  request,
  onClose,
  onCreated,
}: {
  request: CategoryNameRequest;
  onClose(): void;
  onCreated(categoryId: string): void;
}) {
  const { updateConfig, held } = useApp();
  const { t } = useTranslator();
  const [name, setName] = useState(request.name);
  const [saving, setSaving] = useState(false);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "" || saving) return;
    let categories = held.config.categories;
    let createdId: string | null = null;
    if (request.type === "create") {
      createdId = crypto.randomUUID();
      categories = [...categories, { id: createdId, name: trimmed }];
    } else {
      categories = categories.map((category) => (category.id === request.categoryId ? { ...category, name: trimmed } : category));
    }
    setSaving(true);
    try {
      await updateConfig(replaceCategories(held.config, categories), held);
    } catch {
      setSaving(false);
      return;
    }
    if (createdId !== null) onCreated(createdId);
    onClose();
  };

  return (
    <AppDialog open onClose={onClose} width={dialogWidth} closeLabel={t("cancel")} title={t(request.type === "create" ? "newCategory" : "renameCategory")}>
      <form onSubmit={save}>
        <input
          autoFocus
          value={name}
          onChange={(event) => setName(event.target.value)}
          onFocus={(event) => event.currentTarget.select()}
          aria-label={t(request.type === "create" ? "newCategory" : "renameCategory")}
          className="h-10 w-full rounded-lg border bg-background px-3 text-sm shadow-xs outline-none transition-[border-color,box-shadow] focus:border-app-accent focus:ring-3 focus:ring-app-accent-soft dark:bg-white/[0.04]"
        />
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className={secondaryButton} onClick={onClose}>
            {t("cancel")}
          </button>
          <button type="submit" className={primaryButton} disabled={saving}>
            {t("save")}
          </button>
        </div>
      </form>
    </AppDialog>
  );
}

/** Deletes a category; its projects stay, without a category. */
export function CategoryDeleteDialog({
  categoryId,
  onClose,
  onDeleted,
}: {
  categoryId: string;
  onClose(): void;
  onDeleted(categoryId: string): void;
}) {
  const { updateConfig, held } = useApp();
  const { t } = useTranslator();
  const [deleting, setDeleting] = useState(false);
  const remove = async () => {
    if (deleting) return;
    setDeleting(true);
    try {
      const categories = held.config.categories.filter((category) => category.id !== categoryId);
      await updateConfig(replaceCategories(held.config, categories), held);
    } catch {
      setDeleting(false);
      return;
    }
    onDeleted(categoryId);
    onClose();
  };
  return (
    <AppDialog open onClose={onClose} width={dialogWidth} closeLabel={t("cancel")} title={t("deleteCategory")} description={t("deleteCategoryHint")}>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={secondaryButton} onClick={onClose}>
          {t("cancel")}
        </button>
        <button type="button" className={destructiveButton} onClick={remove} disabled={deleting}>
          {t("delete")}
        </button>
      </div>
    </AppDialog>
  );
}
