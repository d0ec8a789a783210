import { useCallback, useEffect, useRef, useState } from "react";
import { isDesktopApp } from "../shell";
import { cachedRepositoryStates, repositoryStates } from "../state/commands";
import { errorText } from "../state/errors";
import type { Project, RepositoryState } from "../state/types";
import { projectFolders, sameFolderList } from "./missingFolders";
import { repositoryRefreshEvent, showRepositoryAnswer, type ShownRepositoryStates } from "./repositoryStates";

const noStates: ReadonlyMap<string, RepositoryState> = new Map();
const nothingShown: ShownRepositoryStates = { states: noStates, fresh: false };

interface ReadState {
  /** Numbers the reads; only the answer to the newest one counts. */
  started: number;
  inFlight: boolean;
  /** A read asked for while one was under way, run when it ends. */
  again: boolean;
  paths: string[] | null;
  /** The kept states are asked for once, by the window's first read. */
  cacheAsked: boolean;
}

/**
 * The Git state of every card folder that is a repository, read by the desktop shell on worker
 * threads after the board is drawn (never before it), when the window regains focus, after a
 * launch or an editor opening from a card, and when the document's set of folders changes. The
 * first read also asks for the states the shell kept from the last one, which answer at once and
 * show until the fresh ones arrive. Outside the desktop shell nothing is read and nothing shown.
 */
export function useRepositoryStates(projects: readonly Project[]): ReadonlyMap<string, RepositoryState> {
  const [shown, setShown] = useState(nothingShown);
  const reads = useRef<ReadState>({ started: 0, inFlight: false, again: false, paths: null, cacheAsked: false });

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
      setShown((held) => (held.states === noStates ? held : { ...held, states: noStates }));
      return;
    }
    if (!state.cacheAsked) {
      state.cacheAsked = true;
      cachedRepositoryStates(paths).then(
        (cached) => setShown((held) => showRepositoryAnswer(held, { cached: true, states: cached })),
        (error: unknown) => console.warn(`Could not read the kept repository states: ${errorText(error)}`),
      );
    }
    state.inFlight = true;
    state.again = false;
    repositoryStates(paths)
      .then(
        (answered) => {
          if (current()) setShown((held) => showRepositoryAnswer(held, { cached: false, states: answered }));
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

  return shown.states;
}
