import { describe, expect, it } from "vitest";
import type { RepositoryState } from "../state/types";
import { changesLabel, mergeRepositoryStates, showRepositoryAnswer, type ShownRepositoryStates } from "./repositoryStates";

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

describe("showRepositoryAnswer", () => {
  const nothing: ShownRepositoryStates = { states: new Map(), fresh: false };
  const cached = { cached: true, states: { "/a": state(0), "/b": state(2), "/gone": state(1) } };
  const fresh = { cached: false, states: { "/a": state(0), "/b": state(5) } };

  it("shows the kept states at once, then the fresh ones over them", () => {
    const first = showRepositoryAnswer(nothing, cached);
    expect(first.fresh).toBe(false);
    expect([...first.states.keys()]).toEqual(["/a", "/b", "/gone"]);
    const second = showRepositoryAnswer(first, fresh);
    expect(second.fresh).toBe(true);
    // The unchanged card keeps its object; a folder that is no repository now loses its mark.
    expect(second.states.get("/a")).toBe(first.states.get("/a"));
    expect(second.states.get("/b")).toEqual(state(5));
    expect(second.states.has("/gone")).toBe(false);
  });

  it("never lets kept states replace a fresh answer that came first", () => {
    const first = showRepositoryAnswer(nothing, fresh);
    expect(showRepositoryAnswer(first, cached)).toBe(first);
    // Later fresh answers still replace what is shown.
    expect(showRepositoryAnswer(first, { cached: false, states: {} }).states.size).toBe(0);
  });
});
