import { useCallback, useEffect, useRef, useState } from "react";
import { isDesktopApp } from "../shell";
import { filterDirs } from "../state/commands";
import { errorText } from "../state/errors";
import type { Project } from "../state/types";
import { missingFolders, projectFolders, sameFolderList, sameMembers } from "./missingFolders";

const noFolders: ReadonlySet<string> = new Set();

interface CheckState {
  /** Numbers the checks; only the answer to the newest one counts. */
  started: number;
  inFlight: boolean;
  /** What the newest check asked about, and after which load. */
  paths: string[] | null;
  loadCount: number;
}

/**
 * The project folders that are not existing folders, as the desktop shell last answered. They
 * are asked for after the board is drawn, never before: once after every load (the disk may have
 * changed even when the document did not), when the document's folders change, and when the
 * window regains focus, since folders get moved while the user is elsewhere. Outside the desktop
 * shell no folder can be looked at, and none is marked.
 */
export function useMissingFolders(projects: readonly Project[], loadCount: number): ReadonlySet<string> {
  const [missing, setMissing] = useState(noFolders);
  const checks = useRef<CheckState>({ started: 0, inFlight: false, paths: null, loadCount: 0 });

  const check = useCallback((paths: string[]) => {
    const state = checks.current;
    const id = ++state.started;
    const current = () => id === state.started;
    if (paths.length === 0) {
      state.inFlight = false;
      setMissing(noFolders);
      return;
    }
    state.inFlight = true;
    filterDirs(paths)
      .then(
        (folders) => {
          if (!current()) return;
          const next = missingFolders(paths, folders);
          // An unchanged answer keeps the set it had, so no card is drawn again for it.
          setMissing((shown) => (sameMembers(shown, next) ? shown : next));
        },
        (error: unknown) => {
          if (!current()) return;
          console.warn(`Could not check the project folders: ${errorText(error)}`);
          setMissing(noFolders);
        },
      )
      .finally(() => {
        if (current()) state.inFlight = false;
      });
  }, []);

  useEffect(() => {
    if (!isDesktopApp()) return;
    const state = checks.current;
    const paths = projectFolders(projects);
    if (state.paths !== null && state.loadCount === loadCount && sameFolderList(state.paths, paths)) return;
    state.paths = paths;
    state.loadCount = loadCount;
    check(paths);
  }, [projects, loadCount, check]);

  useEffect(() => {
    if (!isDesktopApp()) return;
    const recheck = () => {
      const { paths, inFlight } = checks.current;
      // A check still under way answers for this moment too.
      if (paths !== null && !inFlight) check(paths);
    };
    window.addEventListener("focus", recheck);
    return () => window.removeEventListener("focus", recheck);
  }, [check]);

  return missing;
}
