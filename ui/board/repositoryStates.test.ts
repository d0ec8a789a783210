import { describe, expect, it } from "vitest";
import type { RepositoryState } from "../state/types";
import { changesLabel, mergeRepositoryStates } from "./repositoryStates";

const state = (changed: number, overrides: Partial<RepositoryState> = {}): RepositoryState => ({
  branch: "main",
  detached: false,
  changed,
  changedCapped: false,
  ahead: null,
  behind: null,
  ...overrides,
});

describe("mergeRepositoryStates", () => {
  it("keeps unchanged states as the same objects, so only changed cards draw again", () => {
    const shown = new Map([
      ["/a", state(0)],
      ["/b", state(2)],
    ]);
    const next = mergeRepositoryStates(shown, { "/a": state(0), "/b": state(3), "/c": { error: "bad" } });
    expect(next.get("/a")).toBe(shown.get("/a"));
    expect(next.get("/b")).toEqual(state(3));
    expect(next.has("/c")).toBe(false);
    expect(mergeRepositoryStates(next, { "/a": state(0), "/b": state(3) })).toBe(next);
    // A repository that is gone (or now unreadable) is dropped.
    expect([...mergeRepositoryStates(next, { "/a": state(0) }).keys()]).toEqual(["/a"]);
  });

  it("labels a count that stopped early with a plus", () => {
    expect(changesLabel(state(1000, { changedCapped: true }))).toBe("1000+");
    expect(changesLabel(state(7))).toBe("7");
  });
});
