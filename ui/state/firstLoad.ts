import { isDesktopApp, listen } from "../shell";
import { loadConfig, type StoredDocument } from "./commands";

export const configUpdatedEvent = "velto-config-updated";

/** How the first load of the stored document ended; with the revision, so the first save merges. */
export type FirstLoad = ({ ok: true } & StoredDocument) | { ok: false; error: unknown };

/**
 * A first load that starts as soon as the page's script runs, so React can start with the
 * stored document and draw the board in its first commit.
 */
export interface StartedLoad {
  answer: Promise<FirstLoad>;
  /**
   * Whether an agent saved a change since the load was asked for, which its answer may not show.
   * Ends the watch: from then on the state holder's own subscription hears every change.
   */
  takeMissedUpdate(): boolean;
}

export function startFirstLoad(): StartedLoad {
  let missed = false;
  const stopWatching = isDesktopApp() ? listen(configUpdatedEvent, () => (missed = true)) : () => undefined;
  const answer = loadConfig().then(
    (stored): FirstLoad => ({ ok: true, ...stored }),
    (error: unknown): FirstLoad => ({ ok: false, error }),
  );
  return {
    answer,
    takeMissedUpdate() {
      stopWatching();
      return missed;
    },
  };
}
