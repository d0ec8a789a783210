import { useCallback, useEffect, useRef, useState } from "react";
import { isDesktopApp } from "../shell";
import { repositoryStates } from "../state/commands";
import { errorText } from "../state/errors";
import type { Project, RepositoryState } from "../state/types";
import { projectFolders, sameFolderList } from "./missingFolders";
import { mergeRepositoryStates, repositoryRefreshEvent } from "./repositoryStates";

const noStates: ReadonlyMap<string, RepositoryState> = new Map();

interface ReadState {
  /** Numbers the reads; only the answer to the newest one counts. */
  started: number;
  inFlight: boolean;
  /** A read asked for while one was under way, run when it ends. */
  again: boolean;
  paths: string[] | null;
}

/**
 * The Git state of every card folder that is a repository, read by the desktop shell on worker
 * threads after the board is drawn (never before it), when the window regains focus, after a
 * launch or an editor opening from a card, and when the document's set of folders changes.
 * Outside the desktop shell nothing is read and nothing shown.
 */
export function useRepositoryStates(projects: readonly Project[]): ReadonlyMap<string, RepositoryState> {
  const [states, setStates] = useState(noStates);
  const reads = useRef<ReadState>({ started: 0, inFlight: false, again: false, paths: null });

  const read = useCallback(function readStates(paths: string[]) {
    const state = reads.current;
    if (state.inFlight && state.paths === paths) {
      state.again = true;
      return;
    }
    const id = ++state.started;
    const current = () => id === state.started;
    if (paths.length === 0) {
      state.inFlight = false;
      setStates(noStates);
      return;
    }
    state.inFlight = true;
    state.again = false;
    repositoryStates(paths)
      .then(
        (answered) => {
          if (current()) setStates((shown) => mergeRepositoryStates(shown, answered));
        },
        (error: unknown) => {
          if (current()) console.warn(`Could not read the repositories' states: ${errorText(error)}`);
        },
      )
      .finally(() => {
        if (!current()) return;
        state.inFlight = false;
        // The answer may predate what asked again (a commit made during the read).
        if (state.again && state.paths !== null) readStates(state.paths);
      });
  }, []);

  useEffect(() => {
    if (!isDesktopApp()) return;
    const state = reads.current;
    const paths = projectFolders(projects);
    if (state.paths !== null && sameFolderList(state.paths, paths)) return;
    state.paths = paths;
    read(paths);
  }, [projects, read]);

  useEffect(() => {
    if (!isDesktopApp()) return;
    const reread = () => {
      const { paths } = reads.current;
      if (paths !== null) read(paths);
    };
    window.addEventListener("focus", reread);
    window.addEventListener(repositoryRefreshEvent, reread);
    return () => {
      window.removeEventListener("focus", reread);
      window.removeEventListener(repositoryRefreshEvent, reread);
    };
  }, [read]);

  return states;
}
