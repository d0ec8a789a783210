import type { BoardActions } from "./boardActions";

// What the board's buttons call. The project editor, the settings dialog and the card actions
// (launching, editors, the opener, the clipboard) are connected here as they are built; until
// then these buttons are placed and enabled but have no effect.
function openProjectEditor(): void {}
function openSettings(): void {}
function runLaunchPreset(): void {}
function openProjectInEditor(): void {}
function openProjectUrl(): void {}
function revealProjectFolder(): void {}
function copyProjectPathToClipboard(): void {}

const pendingHandlers: BoardActions = {
  openProjectEditor,
  openSettings,
  runLaunchPreset,
  openProjectInEditor,
  openProjectUrl,
  revealProjectFolder,
  copyProjectPathToClipboard,
};

export function useBoardActionHandlers(): BoardActions {
  return pendingHandlers;
}
