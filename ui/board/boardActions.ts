import { createContext, useContext } from "react";
import type { LaunchPreset, Project } from "../state/types";

/**
 * What the board's buttons and menu items ask for. The project editor, the settings dialog and
 * the card actions that answer these are built separately; `useBoardActionHandlers` connects them.
 */
export interface BoardActions {
  /** Opens the project editor on a project, or for a new one with null. */
  openProjectEditor(project: Project | null): void;
  openSettings(): void;
  runLaunchPreset(project: Project, preset: LaunchPreset): void;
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
