import { describe, expect, it } from "vitest";
import type { Project } from "../state/types";
import { splitFolderDrop, planFolderDrop, projectForFolder } from "./folderDrop";

const existing = [{ path: "/home/ada/site" }] as Project[];

describe("planFolderDrop", () => {
  it.each([
    ["nothing that is a folder", [], { kind: "noFolders" }],
    ["only known folders", [{ name: "site", path: "/home/ada/site" }], { kind: "allExist" }],
    [
      "new folders in the order given, known ones left out",
      [
        { name: "b", path: "/b" },
        { name: "site", path: "/home/ada/site" },
        { name: "a", path: "/a" },
      ],
      { kind: "add", folders: [{ name: "b", path: "/b" }, { name: "a", path: "/a" }] },
    ],
    [
      "a path that differs only in case or a trailing slash counts as new",
      [{ name: "site", path: "/home/ada/site/" }],
      { kind: "add", folders: [{ name: "site", path: "/home/ada/site/" }] },
    ],
  ])("with %s", (_case, folders, plan) => {
    expect(planFolderDrop(folders, existing)).toEqual(plan);
  });
});

describe("projectForFolder", () => {
  it("makes a card with the start preset, in the given category or none", () => {
    const made = projectForFolder({ name: "site", path: "/x/site" }, "work");
    expect(made).toMatchObject({ title: "site", path: "/x/site", description: "", url: "", icon: "bot", iconColor: "blue", categoryId: "work" });
    expect(made.presets).toHaveLength(1);
    expect(made.defaultPresetId).toBe(made.presets[0]!.id);
    expect(made).not.toHaveProperty("editorId");
    expect(projectForFolder({ name: "a", path: "/a" }, undefined)).not.toHaveProperty("categoryId");
  });
});

describe("splitFolderDrop", () => {
  const folder = (path: string) => ({ path, name: path.split("/").pop()! });
  const repository = (path: string) => ({ path, name: path.split("/").pop()!, branch: "main" });

  it("adds repositories, folders without any and folders it could not scan at once; lists the repositories inside the others", () => {
    const holder = { repositories: [repository("/d/holder/a"), repository("/d/holder/b")], truncated: false };
    const { addNow, choose } = splitFolderDrop([
      { folder: folder("/d/repo/"), discovery: { repositories: [repository("/d/repo")], truncated: false } },
      { folder: folder("/d/plain"), discovery: { repositories: [], truncated: false } },
      { folder: folder("/d/holder"), discovery: holder },
      { folder: folder("/d/unreadable"), discovery: null },
    ]);
    expect(addNow.map((entry) => entry.path)).toEqual(["/d/repo/", "/d/plain", "/d/unreadable"]);
    expect(choose).toEqual([{ folder: folder("/d/holder"), discovery: holder }]);
  });
});
