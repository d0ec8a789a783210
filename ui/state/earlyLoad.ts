import { loadConfig } from "./commands";
import type { AppConfig } from "./types";

let early: Promise<AppConfig> | null = null;

/**
 * Asks for the stored document as soon as the page's script runs, so the answer travels while
 * React starts up instead of after its first commit.
 */
export function startEarlyLoad(): void {
  early = loadConfig();
  // A failure is reported by the load that takes this answer, not as an unhandled rejection.
  early.catch(() => undefined);
}

/** The early answer, given out once: every later load asks the store afresh. */
export function takeEarlyLoad(): Promise<AppConfig> | null {
  const answer = early;
  early = null;
  return answer;
}
