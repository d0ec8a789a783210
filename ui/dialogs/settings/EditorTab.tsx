import { useState } from "react";
import { useTranslator } from "../../i18n/useTranslator";
import { chooseExecutable } from "./chooseExecutable";
import { AddButton, AddExecutableRow, ExecutableList, ExecutableRow } from "./ExecutableList";
import type { CopyTabProps } from "./settingsCopyProps";
import { SectionHeader } from "./settingsLayout";
import { addEditor, chooseEditorExecutable, deleteEditor, editorLocationText, setDefaultEditor } from "./settingsModel";

/** The editors cards open folders in, one of them the default. */
export function EditorTab({ copy, platform, onChange }: CopyTabProps) {
  const { t } = useTranslator();
  const [adding, setAdding] = useState(false);

  const add = async () => {
    const path = await chooseExecutable(t);
    if (path === null) return;
    onChange((latest) => addEditor(latest, path));
    setAdding(false);
  };

  const choose = async (editorId: string) => {
    const path = await chooseExecutable(t);
    if (path !== null) onChange((latest) => chooseEditorExecutable(latest, editorId, path));
  };

  return (
    <section>
      <SectionHeader title={t("editorList")} action={<AddButton onClick={() => setAdding(true)} />} />
      <ExecutableList>
        {adding && (
          <AddExecutableRow placeholder={t("chooseEditorExecutable")} onChoose={() => void add()} onCancel={() => setAdding(false)} />
        )}
        {copy.editors.map((editor) => (
          <ExecutableRow
            key={editor.id}
            testId="editor-row"
            name={editor.name}
            location={editorLocationText(editor.command, platform)}
            isDefault={editor.id === copy.defaultEditorId}
            starLabel={t("setDefaultEditor")}
            onStar={() => onChange((latest) => setDefaultEditor(latest, editor.id))}
            onChoose={() => void choose(editor.id)}
            onDelete={() => onChange((latest) => deleteEditor(latest, editor.id))}
            deleteLabel={t("deleteEditor")}
          />
        ))}
      </ExecutableList>
    </section>
  );
}
