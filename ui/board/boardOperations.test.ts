import { describe, expect, it } from "vitest";
import { normalizeConfig } from "../state/normalize";
import type { AppConfig, Project } from "../state/types";
import { visibleProjects } from "./boardModel";
import {
  moveProjectToCategory,
  reorderCategories,
  reorderVisibleProjects,
  replaceCategories,
  toggleColorMode,
} from "./boardOperations";

function project(id: string, fields: Partial<Project> = {}): Project {
  return { id, title: id, description: "", path: `/p/${id}`, url: "", icon: "", iconColor: "", presets: [], defaultPresetId: "", ...fields };
}

function documentWith(projects: Project[], categoryIds = ["a", "b", "c", "d"]): AppConfig {
  return {
    ...normalizeConfig({}),
    projects,
    categories: categoryIds.map((id) => ({ id, name: id.toUpperCase() })),
  };
}

const ids = (config: AppConfig | null) => config?.projects.map((entry) => entry.id);

describe("reorderVisibleProjects", () => {
  const five = documentWith(["p1", "p2", "p3", "p4", "p5"].map((id) => project(id)));
  const all = five.projects.map((entry) => entry.id);

  it.each([
    ["the third onto the first", "p3", "p1", ["p3", "p1", "p2", "p4", "p5"]],
    ["the first onto the third", "p1", "p3", ["p2", "p3", "p1", "p4", "p5"]],
    ["the last onto the second", "p5", "p2", ["p1", "p5", "p2", "p3", "p4"]],
    ["neighbours downwards", "p2", "p3", ["p1", "p3", "p2", "p4", "p5"]],
  ])("moves %s", (_case, dragged, target, order) => {
    expect(ids(reorderVisibleProjects(five, all, dragged, target))).toEqual(order);
  });

  it.each([
    ["onto itself", "p2", "p2"],
    ["a project not shown", "p9", "p2"],
    ["onto a project not shown", "p2", "p9"],
  ])("stores nothing for %s", (_case, dragged, target) => {
    expect(reorderVisibleProjects(five, all, dragged, target)).toBeNull();
  });

  it("keeps hidden projects in their places under a search", () => {
    const config = documentWith([
      project("w1", { title: "web one" }),
      project("x1"),
      project("w2", { title: "web two" }),
      project("x2"),
      project("w3", { title: "web three" }),
    ]);
    const shown = visibleProjects(config.projects, "all", "web").map((entry) => entry.id);
    expect(ids(reorderVisibleProjects(config, shown, "w3", "w1"))).toEqual(["w3", "x1", "w1", "x2", "w2"]);
    expect(ids(reorderVisibleProjects(config, shown, "w1", "w2"))).toEqual(["w2", "x1", "w1", "x2", "w3"]);
  });

  it("keeps other categories' projects in their places", () => {
    const config = documentWith([
      project("a1", { categoryId: "a" }),
      project("b1", { categoryId: "b" }),
      project("a2", { categoryId: "a" }),
    ]);
    const shown = visibleProjects(config.projects, "a", "").map((entry) => entry.id);
    expect(ids(reorderVisibleProjects(config, shown, "a2", "a1"))).toEqual(["a2", "b1", "a1"]);
  });
});

describe("reorderCategories", () => {
  const config = documentWith([]);
  const order = (next: AppConfig | null) => next?.categories.map((entry) => entry.id);
  it.each([
    ["a", "c", ["b", "c", "a", "d"]],
    ["d", "a", ["d", "a", "b", "c"]],
    ["b", "c", ["a", "c", "b", "d"]],
  ])("puts %s in the place of %s", (dragged, target, expected) => {
    expect(order(reorderCategories(config, dragged, target))).toEqual(expected);
  });
  it.each([
    ["a", "a"],
    ["gone", "a"],
    ["a", "gone"],
  ])("stores nothing for %s onto %s", (dragged, target) => {
    expect(reorderCategories(config, dragged, target)).toBeNull();
  });
});

describe("moveProjectToCategory", () => {
  const config = documentWith([project("p1", { categoryId: "a" }), project("p2")]);
  it("moves into a category and out of every category", () => {
    const moved = moveProjectToCategory(config, "p2", "b")!;
    expect(moved.projects[1]!.categoryId).toBe("b");
    expect(moved.projects[0]).toBe(config.projects[0]);
    const out = moveProjectToCategory(config, "p1", null)!;
    expect(out.projects[0]).not.toHaveProperty("categoryId");
  });
  it("answers the same document for the project's own category and nothing for an unknown project", () => {
    expect(moveProjectToCategory(config, "p1", "a")!.projects).toEqual(config.projects);
    expect(moveProjectToCategory(config, "gone", "a")).toBeNull();
  });
});

describe("replaceCategories", () => {
  it("drops the category of projects whose category is no longer listed", () => {
    const config = documentWith([project("p1", { categoryId: "a" }), project("p2", { categoryId: "b" }), project("p3")]);
    const next = replaceCategories(config, [{ id: "b", name: "B" }, { id: "new", name: "New" }]);
    expect(next.categories.map((entry) => entry.id)).toEqual(["b", "new"]);
    expect(next.projects.map((entry) => entry.categoryId)).toEqual([undefined, "b", undefined]);
    expect(next.projects[0]).not.toHaveProperty("categoryId");
  });
});

describe("toggleColorMode", () => {
  it.each([
    ["dark", "light"],
    ["light", "dark"],
    ["system", "dark"],
  ])("turns %s into %s", (from, to) => {
    const config = documentWith([]);
    expect(toggleColorMode({ ...config, appearance: { ...config.appearance, colorMode: from } }).appearance.colorMode).toBe(to);
  });
});
