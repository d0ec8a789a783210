import { createContext, useContext } from "react";
import type { Project } from "../state/types";

/**
 * What the board's buttons and menu items ask for. The project editor, the settings dialog and
 * the card actions that answer these are built separately; `useBoardActionHandlers` connects them.
 * The card actions report their outcome through toasts, so a control only starts them.
 */
export interface BoardActions {
  /** Opens the project editor on a project, or for a new one with null. */
  openProjectEditor(project: Project | null): void;
  openSettings(): void;
  /** Asks for a folder (starting at the home folder) and lists the repositories under it to add. */
  findProjectsInFolder(): void;
  /**
   * Runs the preset of `presetId`, or the project's default preset without one; a preset that is
   * missing or has a blank command is reported, not run.
   */
  runLaunchPreset(project: Project, presetId?: string): void;
  openProjectInEditor(project: Project): void;
  openProjectUrl(project: Project): void;
  revealProjectFolder(project: Project): void;
  copyProjectPathToClipboard(project: Project): void;
}

export const BoardActionsContext = createContext<BoardActions | null>(null);

export function useBoardActions(): BoardActions {
  const actions = useContext(BoardActionsContext);
  if (!actions) throw new Error("useBoardActions must be used within ProjectBoard");
  return actions;
}
