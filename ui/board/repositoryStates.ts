import type { RepositoryState, RepositoryStates } from "../state/types";

/** The window event that asks the board to read its repositories' states again. */
export const repositoryRefreshEvent = "velto:repository-refresh";

/** Asks for the cards' repository states again, after something that may have changed them. */
export function requestRepositoryRefresh(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(repositoryRefreshEvent));
}

function sameState(a: RepositoryState, b: RepositoryState): boolean {
  return (
    a.branch === b.branch &&
    a.detached === b.detached &&
    a.changed === b.changed &&
    a.changedCapped === b.changedCapped &&
    a.ahead === b.ahead &&
    a.behind === b.behind
  );
}

/**
 * The readable states by folder, each state the page already shows kept as the same object, so
 * that only the cards whose state changed are drawn again; the held map itself when nothing
 * changed. Repositories that could not be read show nothing, as other folders do.
 */
export function mergeRepositoryStates(
  shown: ReadonlyMap<string, RepositoryState>,
  answered: RepositoryStates,
): ReadonlyMap<string, RepositoryState> {
  const next = new Map<string, RepositoryState>();
  let changed = false;
  for (const [path, state] of Object.entries(answered)) {
    if ("error" in state) continue;
    const held = shown.get(path);
    if (held !== undefined && sameState(held, state)) {
      next.set(path, held);
    } else {
      next.set(path, state);
      changed = true;
    }
  }
  if (!changed && next.size === shown.size) return shown;
  return next;
}

/** What the board shows, and whether a fresh read has answered yet. */
export interface ShownRepositoryStates {
  states: ReadonlyMap<string, RepositoryState>;
  fresh: boolean;
}

/**
 * What the board shows once an answer arrives. A window starts with the states the native side
 * kept from the last read (`cached`), at once, while it reads them afresh; the two answers may
 * come in either order, and a cached answer never replaces a fresh one. Each fresh answer
 * replaces the states, drawing again only the cards whose state changed.
 */
export function showRepositoryAnswer(
  shown: ShownRepositoryStates,
  answer: { cached: boolean; states: RepositoryStates },
): ShownRepositoryStates {
  if (answer.cached && shown.fresh) return shown;
  const states = mergeRepositoryStates(shown.states, answer.states);
  const fresh = shown.fresh || !answer.cached;
  return states === shown.states && fresh === shown.fresh ? shown : { states, fresh };
}

/** The text of a changes mark: the count, with a "+" when counting stopped early. */
export function changesLabel(state: RepositoryState): string {
  return state.changedCapped ? `${state.changed}+` : String(state.changed);
}
