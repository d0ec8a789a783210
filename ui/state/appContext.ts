import { createContext, useContext } from "react";
import type { Language } from "../appearance/normalize";
import type { HeldDocument } from "./documentHolder";
import type { AppConfig, Project, WindowsVersion } from "./types";

export interface UpdateOptions {
  /** Suppresses the `configSaved` toast; failures are still shown. */
  silent?: boolean;
}

export interface AppState {
  /** The held document, always normalised. */
  config: AppConfig;
  /** The held document with its revision: what a change built from `config` started from. */
  held: HeldDocument;
  /**
   * The text of the last load's failure, or null once a load has succeeded. While set, saves are
   * held back so that the unreadable file is not replaced by the document on screen.
   */
  loadError: string | null;
  /**
   * How many loads of the stored document have succeeded. What the page learns about the world
   * outside the document (whether its folders exist) is looked up again when it changes, even
   * when the document read back is the one already held.
   */
  loadCount: number;
  windowsVersion: WindowsVersion;
  /**
   * Saves `config`, built from `startedFrom` (this or an earlier `held`), and shows the document
   * as the save wrote it. A screen that drafts on a copy passes the `held` it made the copy from.
   */
  updateConfig(config: AppConfig, startedFrom: HeldDocument, options?: UpdateOptions): Promise<void>;
  /** Adds a card to the document held when the call runs. */
  addProject(project: Project): Promise<void>;
  /** Holds a stamp the native side wrote (`lastOpenedAt`), without saving the document. */
  applyProjectStamp(projectId: string, lastOpenedAt: number): void;
  /** Reloads the stored document; never rejects, failures become a toast. */
  refresh(): Promise<void>;
}

export const AppContext = createContext<AppState | null>(null);

/**
 * The held document's language, normalised, in a context of its own: screens that only show
 * texts (every card) then render again when the language changes, not with every document.
 */
export const LanguageContext = createContext<Language | null>(null);

export function useApp(): AppState {
  const state = useContext(AppContext);
  if (!state) throw new Error("useApp must be used within AppProvider");
  return state;
}
