// Outside the desktop shell the page keeps the whole document in its local storage.
import { defaultConfig } from "./defaults";
import type { AppConfig } from "./types";

export const webConfigKey = "velto:web-config";

/** The stored document laid over the defaults; text that does not parse gives the defaults. */
export function readWebConfig(storage: Storage = localStorage): AppConfig {
  const text = storage.getItem(webConfigKey);
  if (text === null) return defaultConfig();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return defaultConfig();
  }
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return defaultConfig();
  return { ...defaultConfig(), ...(stored as Partial<AppConfig>) };
}

/** Throws when the page storage refuses the text (full, or disabled by the user). */
export function writeWebConfig(config: AppConfig, storage: Storage = localStorage): void {
  storage.setItem(webConfigKey, JSON.stringify(config));
}
