import { describe, expect, it } from "vitest";
import type { Project } from "../state/types";
import { missingFolders, projectFolders, sameFolderList, sameMembers } from "./missingFolders";

const projects = (...paths: string[]) => paths.map((path) => ({ path }) as Project);

describe("projectFolders", () => {
  it("gives the same list for a reordered document and one with a folder shared by two cards", () => {
    const before = projectFolders(projects("/b", "/a", "/c"));
    expect(before).toEqual(["/a", "/b", "/c"]);
    expect(sameFolderList(before, projectFolders(projects("/c", "/b", "/a", "/b")))).toBe(true);
  });

  it.each([
    ["a folder added", projects("/a", "/b", "/c")],
    ["a folder edited", projects("/a", "/b/")],
    ["a folder removed", projects("/a")],
  ])("tells the list apart after %s", (_case, changed) => {
    expect(sameFolderList(projectFolders(projects("/a", "/b")), projectFolders(changed))).toBe(false);
  });
});

describe("missingFolders", () => {
  it("keeps the paths not answered as folders, matching them character for character", () => {
    const asked = ["/home/ada/site", "/home/ada/gone", "/home/ada/Site", "relative/dir"];
    const folders = [
      { path: "/home/ada/site", name: "site" },
      { path: "relative/dir", name: "dir" },
    ];
    expect([...missingFolders(asked, folders)]).toEqual(["/home/ada/gone", "/home/ada/Site"]);
  });

  it("marks everything when no folder exists and nothing when all do", () => {
    expect([...missingFolders(["/a", "/b"], [])]).toEqual(["/a", "/b"]);
    expect(missingFolders(["/a"], [{ path: "/a", name: "a" }]).size).toBe(0);
  });
});

describe("sameMembers", () => {
  it.each([
    [["/a", "/b"], ["/b", "/a"], true],
    [[], [], true],
    [["/a"], ["/a", "/b"], false],
    [["/a", "/b"], ["/a", "/c"], false],
  ])("%j and %j: %s", (a, b, same) => {
    expect(sameMembers(new Set(a), new Set(b))).toBe(same);
  });
});
