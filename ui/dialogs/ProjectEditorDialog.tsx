import { FolderOpen } from "lucide-react";
import { useId, useState, type ReactNode } from "react";
import { AppDialog } from "../components/Dialog";
import { destructiveButton, primaryButton, secondaryButton } from "../components/buttons";
import { textField, textInput } from "../components/fields";
import { AppSelect } from "../components/Select";
import { toast } from "../components/toast";
import { categoryDisplayName } from "../i18n/translate";
import { useTranslator } from "../i18n/useTranslator";
import { openDialog } from "../shell";
import { useApp } from "../state/appContext";
import { errorText } from "../state/errors";
import type { Project } from "../state/types";
import { ProjectCommands } from "./ProjectCommands";
import { ProjectIconChooser } from "./ProjectIconChooser";
import {
  categoryOption,
  categorySelection,
  defaultEditorName,
  defaultEditorOption,
  editorOption,
  editorSelection,
  projectToSave,
  toProjectForm,
  uncategorizedOption,
  withCategoryOption,
  withEditorOption,
  withoutProject,
  withSavedProject,
} from "./projectForm";

export interface ProjectEditorDialogProps {
  /** The project to edit as it was when the dialog opened, or null for a new one. */
  project: Project | null;
  onClose(): void;
}

function FormRow({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div className="grid grid-cols-[5rem_minmax(0,1fr)] items-center gap-3">
      <label htmlFor={htmlFor} className="text-sm text-muted-foreground">
        {label}
      </label>
      {children}
    </div>
  );
}

/**
 * Creates a project card by hand, or changes every field of one; saves only on `save`. The card
 * is saved into the document held on opening, with its revision: the native side then writes the
 * card and keeps whatever others changed meanwhile, and a card they deleted comes back edited.
 */
export default function ProjectEditorDialog({ project, onClose }: ProjectEditorDialogProps) {
  const { held, updateConfig } = useApp();
  const { language, t } = useTranslator();
  const [opened, setOpened] = useState(project);
  const [startedFrom, setStartedFrom] = useState(held);
  // The categories and editors offered are those of the document the card is saved into: one
  // added since would not be there, and the card would lose its choice on saving.
  const { config } = startedFrom;
  const [form, setForm] = useState(() => toProjectForm(project));
  const [busy, setBusy] = useState(false);
  const ids = useId();
  // Given another project while open, the dialog starts over on it.
  if (opened !== project) {
    setOpened(project);
    setStartedFrom(held);
    setForm(toProjectForm(project));
  }

  const save = async () => {
    if (busy) return;
    const outcome = projectToSave(form);
    if (!outcome.ok) {
      toast.error(t(outcome.error));
      return;
    }
    setBusy(true);
    try {
      await updateConfig(withSavedProject(startedFrom.config, outcome.project), startedFrom);
    } catch {
      // The state holder has said why; the working copy stays for another try.
      setBusy(false);
      return;
    }
    onClose();
  };

  const remove = async () => {
    if (project === null || busy || !window.confirm(t("confirmDeleteProject"))) return;
    setBusy(true);
    try {
      await updateConfig(withoutProject(startedFrom.config, project.id), startedFrom);
    } catch {
      setBusy(false);
      return;
    }
    toast.success(t("projectDeleted"));
    onClose();
  };

  const browse = async () => {
    try {
      const chosen = await openDialog({ directory: true });
      if (chosen !== null) setForm((latest) => ({ ...latest, path: chosen }));
    } catch (error) {
      toast.error(t("selectPathFailed", { error: errorText(error) }));
    }
  };

  const defaultEditor = defaultEditorName(config.editors, config.defaultEditorId);
  const categoryOptions = [
    { value: uncategorizedOption, label: t("uncategorized") },
    ...config.categories.map((category) => ({ value: categoryOption(category), label: categoryDisplayName(language, category) })),
  ];
  const editorOptions = [
    { value: defaultEditorOption, label: defaultEditor === null ? t("globalDefaultEditor") : t("globalDefaultEditorWithName", { name: defaultEditor }) },
    ...config.editors.map((editor) => ({ value: editorOption(editor), label: editor.name || editor.command })),
  ];

  const footer = (
    <>
      {project !== null && (
        <button type="button" className={destructiveButton} onClick={() => void remove()} disabled={busy}>
          {t("delete")}
        </button>
      )}
      <div className="ml-auto flex gap-2">
        <button type="button" className={secondaryButton} onClick={onClose}>
          {t("cancel")}
        </button>
        <button type="button" className={primaryButton} onClick={() => void save()} disabled={busy}>
          {t("save")}
        </button>
      </div>
    </>
  );

  return (
    <AppDialog
      open
      onClose={onClose}
      width="52rem"
      height="44rem"
      title={t(project === null ? "newProjectDialog" : "editProject")}
      closeLabel={t("cancel")}
      footer={footer}
      testId="project-editor"
    >
      <div className="flex flex-col gap-6 pt-1 pb-2">
        <ProjectIconChooser form={form} onChange={setForm} />
        <div className="mx-auto flex w-full max-w-[38rem] flex-col gap-3">
          <FormRow label={t("projectTitle")} htmlFor={`${ids}-title`}>
            <input
              id={`${ids}-title`}
              value={form.title}
              onChange={(event) => setForm({ ...form, title: event.target.value })}
              placeholder={t("projectTitlePlaceholder")}
              autoComplete="off"
              className={textInput}
            />
          </FormRow>
          <FormRow label={t("projectDescription")} htmlFor={`${ids}-description`}>
            <textarea
              id={`${ids}-description`}
              value={form.description}
              onChange={(event) => setForm({ ...form, description: event.target.value })}
              placeholder={t("projectDescriptionPlaceholder")}
              rows={2}
              className={`${textField} resize-none py-2 leading-5`}
            />
          </FormRow>
          <FormRow label={t("projectPath")} htmlFor={`${ids}-path`}>
            <div className="flex gap-2">
              <input
                id={`${ids}-path`}
                value={form.path}
                onChange={(event) => setForm({ ...form, path: event.target.value })}
                placeholder="/path/to/project"
                spellCheck={false}
                autoComplete="off"
                className={`${textInput} font-mono text-[0.8125rem]`}
              />
              <button type="button" className={secondaryButton} onClick={() => void browse()}>
                <FolderOpen className="size-4" aria-hidden />
                {t("browse")}
              </button>
            </div>
          </FormRow>
          <FormRow label={t("projectCategory")} htmlFor={`${ids}-category`}>
            <AppSelect
              id={`${ids}-category`}
              label={t("projectCategory")}
              value={categorySelection(form, config.categories)}
              options={categoryOptions}
              onValueChange={(option) => setForm((latest) => withCategoryOption(latest, option))}
            />
          </FormRow>
          <FormRow label={t("editor")} htmlFor={`${ids}-editor`}>
            <AppSelect
              id={`${ids}-editor`}
              label={t("editor")}
              value={editorSelection(form, config.editors)}
              options={editorOptions}
              onValueChange={(option) => setForm((latest) => withEditorOption(latest, option))}
            />
          </FormRow>
        </div>
        <hr className="border-border" />
        <ProjectCommands form={form} onChange={setForm} />
      </div>
    </AppDialog>
  );
}
