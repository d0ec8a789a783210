import { describe, expect, it } from "vitest";
import type { Project } from "../state/types";
import { allEntry, entryCounts, headerTitle, orderProjects, shortenHomePath, uncategorizedEntry, visibleProjects } from "./boardModel";

function project(id: string, fields: Partial<Project> = {}): Project {
  return { id, title: id, description: "", path: `/p/${id}`, url: "", icon: "", iconColor: "", presets: [], defaultPresetId: "", ...fields };
}

const projects = [
  project("a", { title: "Web Site", categoryId: "work" }),
  project("b", { description: "Build TOOLS", categoryId: "home" }),
  project("c", { path: "/srv/Website" }),
  project("d", { title: "notes" }),
];

describe("visibleProjects", () => {
  it.each([
    [allEntry, "", ["a", "b", "c", "d"]],
    [uncategorizedEntry, "", ["c", "d"]],
    ["work", "", ["a"]],
    ["gone", "", []],
    [allEntry, "WEB", ["a", "c"]],
    [allEntry, "tools", ["b"]],
    [allEntry, "   ", ["a", "b", "c", "d"]],
    [allEntry, " site", ["a"]],
    [allEntry, "site ", []],
    [uncategorizedEntry, "site", ["c"]],
  ])("under %j with search %j shows %j", (selection, search, ids) => {
    expect(visibleProjects(projects, selection, search).map((entry) => entry.id)).toEqual(ids);
  });

  it("searches a changed record by its new texts and skips fields that are not texts", () => {
    expect(visibleProjects(projects, allEntry, "notes").map((entry) => entry.id)).toEqual(["d"]);
    const renamed = [...projects.slice(0, 3), { ...projects[3]!, title: "diary" }];
    expect(visibleProjects(renamed, allEntry, "notes")).toEqual([]);
    const odd = project("e", { description: null as unknown as string, title: "Odd" });
    expect(visibleProjects([odd], allEntry, "odd").map((entry) => entry.id)).toEqual(["e"]);
  });
});

describe("orderProjects", () => {
  const used = [
    project("a"),
    project("b", { lastOpenedAt: 5 }),
    project("c"),
    project("d", { lastOpenedAt: 9 }),
    project("e", { lastOpenedAt: 5 }),
  ];
  it.each([
    ["manual keeps the board's order", "manual", ["a", "b", "c", "d", "e"]],
    ["no order is manual", undefined, ["a", "b", "c", "d", "e"]],
    ["recent puts the latest first, ties and never-opened cards in the board's order", "recent", ["d", "b", "e", "a", "c"]],
  ] as const)("%s", (_case, order, ids) => {
    expect(orderProjects(used, order).map((entry) => entry.id)).toEqual(ids);
  });
});

describe("entryCounts", () => {
  it("counts all, uncategorised and per category in one pass", () => {
    const counts = entryCounts(projects);
    expect(counts.all).toBe(4);
    expect(counts.uncategorized).toBe(2);
    expect(Object.fromEntries(counts.byCategory)).toEqual({ work: 1, home: 1 });
  });
});

describe("headerTitle", () => {
  const categories = [
    { id: "category-1", name: "分类 1" },
    { id: "work", name: "Work" },
  ];
  it.each([
    ["en-US", allEntry, 3, "All Projects (3)"],
    ["zh-CN", allEntry, 3, "全部项目（3）"],
    ["en-US", uncategorizedEntry, 2, "Uncategorized (2)"],
    ["zh-CN", uncategorizedEntry, 2, "未分类（2）"],
    ["en-US", "category-1", 1, "Category 1 (1)"],
    ["zh-CN", "work", 0, "Work"],
    ["en-US", "deleted", 0, "Projects"],
    ["zh-CN", "deleted", 0, "项目"],
  ] as const)("%s %s with %i shown reads %j", (language, selection, count, title) => {
    expect(headerTitle(language, categories, selection, count)).toBe(title);
  });
});

describe("shortenHomePath", () => {
  it.each([
    ["/Users/ada/code/site", "~/code/site"],
    ["/Users/ada", "~"],
    ["/Users/", "/Users/"],
    ["/home/ada/site", "/home/ada/site"],
    ["C:\\Users\\ada\\site", "C:\\Users\\ada\\site"],
    ["/data/Users/ada", "/data/Users/ada"],
  ])("%s shows as %s", (path, shown) => {
    expect(shortenHomePath(path)).toBe(shown);
  });
});
