import { useLayoutEffect, useMemo, useRef } from "react";
import { useApp } from "../state/appContext";
import type { BoardActions } from "./boardActions";
import { createCardActions } from "./cardActions";

/**
 * The board's actions, the same object for as long as `openProjectEditor` and `openSettings` are
 * the same: every card reads them from context, so a new object would draw every card again. The
 * card actions read the document through a ref instead, as the board shows it when a control is
 * pressed.
 */
export function useBoardActionHandlers(
  openProjectEditor: BoardActions["openProjectEditor"],
  openSettings: BoardActions["openSettings"],
  findProjectsInFolder: BoardActions["findProjectsInFolder"],
): BoardActions {
  const { config, applyProjectStamp } = useApp();
  const configRef = useRef(config);
  useLayoutEffect(() => {
    configRef.current = config;
  }, [config]);
  return useMemo(
    () => ({
      openProjectEditor,
      openSettings,
      findProjectsInFolder,
      ...createCardActions(() => configRef.current, applyProjectStamp),
    }),
    [openProjectEditor, openSettings, findProjectsInFolder, applyProjectStamp],
  );
}
