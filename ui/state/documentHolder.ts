import { loadConfig, saveConfig } from "./commands";
import { normalizeConfig } from "./normalize";
import { withProjectStamp } from "./projectStamps";
import { shareUnchanged } from "./shareUnchanged";
import type { AppConfig } from "./types";

/**
 * The page's document with the revision of the stored file it was loaded or saved as; outside
 * the desktop shell the revision is null. The two are only ever set together: the native side
 * merges a save against the document its revision names, so a document sent with a revision it
 * was not built from would pass every record that differs between them off as the page's own
 * change, over what others saved since.
 */
export interface HeldDocument {
  readonly config: AppConfig;
  readonly revision: string | null;
}

export interface DocumentHolder {
  /** The document held now; a new object whenever the document or its revision changes. */
  current(): HeldDocument;
  /** Reads the stored document and holds it; rejects with the load's failure, holding nothing new. */
  load(): Promise<void>;
  /**
   * Saves `next`, a document built from `startedFrom`: the held document as the edit found it,
   * which for a dialog's copy is the one it opened with. Holds the document as the save wrote
   * it; rejects with the save's failure, holding nothing new.
   */
  save(next: AppConfig, startedFrom: HeldDocument): Promise<void>;
  /** Holds a stamp the native side wrote; stamps are no change to the revision. */
  stamp(projectId: string, lastOpenedAt: number): void;
}

/** Holds documents for `show`, which is called with each new held document. */
export function createDocumentHolder(initial: HeldDocument, show: (held: HeldDocument) => void): DocumentHolder {
  let held = initial;

  // What did not change keeps its identity, so memoised cards skip projects a new document left
  // alone; the same document at the same revision changes nothing at all.
  const hold = (config: AppConfig, revision: string | null) => {
    const shared = shareUnchanged(held.config, config);
    if (shared === held.config && revision === held.revision) return;
    held = { config: shared, revision };
    show(held);
  };

  return {
    current: () => held,
    async load() {
      const stored = await loadConfig();
      hold(normalizeConfig(stored.config), stored.revision);
    },
    async save(next, startedFrom) {
      const written = await saveConfig(normalizeConfig(next), startedFrom.revision);
      hold(normalizeConfig(written.config), written.revision);
    },
    stamp(projectId, lastOpenedAt) {
      hold(withProjectStamp(held.config, projectId, lastOpenedAt), held.revision);
    },
  };
}
