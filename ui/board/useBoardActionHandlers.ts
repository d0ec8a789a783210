import { useMemo, useState } from "react";
import type { Project } from "../state/types";
import type { BoardActions } from "./boardActions";

/** Which of the board's dialogs stands open; none of them is drawn by the board itself yet. */
export type ProjectEditorState = { kind: "closed" } | { kind: "new" } | { kind: "edit"; project: Project };

export interface BoardDialogs {
  projectEditor: ProjectEditorState;
  settingsOpen: boolean;
  closeProjectEditor(): void;
  closeSettings(): void;
}

// The card actions run launches, editors, the opener and the clipboard; until they are connected
// the buttons that call them are placed and enabled but have no effect.
function runLaunchPreset(): void {}
function openProjectInEditor(): void {}
function openProjectUrl(): void {}
function revealProjectFolder(): void {}
function copyProjectPathToClipboard(): void {}

export function useBoardActionHandlers(): { actions: BoardActions; dialogs: BoardDialogs } {
  const [projectEditor, setProjectEditor] = useState<ProjectEditorState>({ kind: "closed" });
  const [settingsOpen, setSettingsOpen] = useState(false);
  const actions = useMemo<BoardActions>(
    () => ({
      // The record is kept as it was when the editor opened, whatever reloads bring meanwhile.
      openProjectEditor: (project) => setProjectEditor(project ? { kind: "edit", project } : { kind: "new" }),
      openSettings: () => setSettingsOpen(true),
      runLaunchPreset,
      openProjectInEditor,
      openProjectUrl,
      revealProjectFolder,
      copyProjectPathToClipboard,
    }),
    [],
  );
  const dialogs = useMemo<BoardDialogs>(
    () => ({
      projectEditor,
      settingsOpen,
      closeProjectEditor: () => setProjectEditor({ kind: "closed" }),
      closeSettings: () => setSettingsOpen(false),
    }),
    [projectEditor, settingsOpen],
  );
  return { actions, dialogs };
}
