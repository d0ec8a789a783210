import { Plus, Star, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { ghostIconButton, secondaryButton } from "../../components/buttons";
import { textInput } from "../../components/fields";
import { useTranslator } from "../../i18n/useTranslator";

// The editor and terminal tabs share these rows: a list of programs with one default, each
// program chosen as an executable file.

const smallButton = `${secondaryButton} h-8 px-3`;

export function AddButton({ onClick }: { onClick(): void }) {
  const { t } = useTranslator();
  return (
    <button type="button" className={smallButton} onClick={onClick}>
      <Plus className="size-4" aria-hidden />
      {t("add")}
    </button>
  );
}

/** The bordered list; empty, it keeps a row's height so the frame still reads as a list. */
export function ExecutableList({ children }: { children: ReactNode }) {
  return <div className="flex min-h-16 flex-col divide-y overflow-hidden rounded-xl border">{children}</div>;
}

/** The row that adds a program: nothing is added until a file has been chosen. */
export function AddExecutableRow({ placeholder, onChoose, onCancel }: { placeholder: string; onChoose(): void; onCancel(): void }) {
  const { t } = useTranslator();
  return (
    <div data-testid="add-row" className="flex items-center gap-3 bg-black/[0.02] px-4 py-3 dark:bg-white/[0.02]">
      <span className="shrink-0 text-sm font-medium">{t("addNew")}</span>
      <input readOnly value="" placeholder={placeholder} aria-label={placeholder} tabIndex={-1} className={`${textInput} min-w-0 flex-1`} />
      <button type="button" className={smallButton} onClick={onChoose}>
        {t("choose")}
      </button>
      <button type="button" className={smallButton} onClick={onCancel}>
        {t("cancel")}
      </button>
    </div>
  );
}

export interface ExecutableRowProps {
  testId: string;
  name: string;
  /** The second line: where the program is, or which program a built-in terminal opens. */
  location: string;
  isDefault: boolean;
  starLabel: string;
  onStar(): void;
  /** Present for programs the user chose; built-in terminals have neither. */
  onChoose?(): void;
  onDelete?(): void;
  deleteLabel: string;
}

/** One program: the star for the default, its name and location, and its own controls. */
export function ExecutableRow({ testId, name, location, isDefault, starLabel, onStar, onChoose, onDelete, deleteLabel }: ExecutableRowProps) {
  const { t } = useTranslator();
  return (
    <div data-testid={testId} data-default={isDefault} className="flex min-h-16 items-center gap-3 px-3 py-2">
      <button type="button" className={ghostIconButton} aria-label={starLabel} title={starLabel} aria-pressed={isDefault} onClick={onStar}>
        <Star className={`size-4 ${isDefault ? "fill-yellow-400 text-yellow-400" : "text-muted-foreground/50"}`} aria-hidden />
      </button>
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium">{name}</div>
        <div className="truncate text-xs text-muted-foreground" title={location}>
          {location}
        </div>
      </div>
      {onChoose && (
        <button type="button" className={smallButton} onClick={onChoose}>
          {t("choose")}
        </button>
      )}
      {onDelete && (
        <button type="button" className={`${ghostIconButton} hover:text-destructive`} aria-label={deleteLabel} title={deleteLabel} onClick={onDelete}>
          <Trash2 className="size-4" aria-hidden />
        </button>
      )}
    </div>
  );
}
