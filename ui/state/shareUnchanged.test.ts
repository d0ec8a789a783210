import { describe, expect, it } from "vitest";
import { shareUnchanged } from "./shareUnchanged";

const project = (id: string, title = id) => ({
  id,
  title,
  presets: [{ id: `${id}-start`, name: "Start", command: "./start.sh" }],
  categoryId: "work",
});

// A document as a reload delivers it: equal parts, but every object new.
const reread = <T>(value: T): T => JSON.parse(JSON.stringify(value));

describe("shareUnchanged", () => {
  const previous = {
    projects: [project("a"), project("b"), project("c")],
    appearance: { colorMode: "light", language: "en-US" },
  };

  it("hands back the previous document when a reload changed nothing", () => {
    expect(shareUnchanged(previous, reread(previous))).toBe(previous);
  });

  it.each([
    ["one project changed", { ...reread(previous), projects: [project("a"), project("b", "B"), project("c")] }, ["a", "c"]],
    ["a project added in front", { ...reread(previous), projects: [project("z"), ...reread(previous.projects)] }, ["a", "b", "c"]],
    ["a project removed", { ...reread(previous), projects: [project("a"), project("c")] }, ["a", "c"]],
    ["the order changed", { ...reread(previous), projects: [project("c"), project("a"), project("b")] }, ["a", "b", "c"]],
    ["only the appearance changed", { ...reread(previous), appearance: { colorMode: "dark", language: "en-US" } }, ["a", "b", "c"]],
  ])("keeps unchanged projects by identity when %s", (_case, next, kept) => {
    const shared = shareUnchanged(previous, next);
    expect(shared).toEqual(next);
    const previousById = new Map(previous.projects.map((entry) => [entry.id, entry]));
    for (const entry of shared.projects) {
      expect(entry === previousById.get(entry.id)).toBe(kept.includes(entry.id));
    }
  });

  it("keeps the project list itself when only other keys changed", () => {
    const next = { ...reread(previous), appearance: { colorMode: "dark", language: "en-US" } };
    const shared = shareUnchanged(previous, next);
    expect(shared).not.toBe(previous);
    expect(shared.projects).toBe(previous.projects);
  });

  it.each([
    ["a key added", { id: "a", title: "a" }, { id: "a", title: "a", url: "" }],
    ["a key removed", { id: "a", title: "a", categoryId: "work" }, { id: "a", title: "a" }],
    ["a key now undefined", { id: "a", title: "a" }, { id: "a", title: "a", categoryId: undefined }],
    ["a number turned into its text", { id: "a", size: 1 }, { id: "a", size: "1" }],
    ["a list grown by one", { id: "a", args: ["{path}"] }, { id: "a", args: ["{path}", "-n"] }],
    ["an object turned into a list", { id: "a", extra: {} }, { id: "a", extra: [] }],
  ])("tells apart %s", (_case, before, after) => {
    const shared = shareUnchanged(before, after);
    expect(shared).not.toBe(before);
    expect(shared).toStrictEqual(after);
  });

  it("matches elements without ids by position", () => {
    const before = { args: [["x"], ["y"]] };
    const shared = shareUnchanged(before, { args: [["x"], ["z"]] });
    expect(shared.args[0]).toBe(before.args[0]);
    expect(shared.args[1]).toEqual(["z"]);
  });
});
