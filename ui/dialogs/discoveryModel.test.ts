import { describe, expect, it } from "vitest";
import { defaultConfig } from "../state/defaults";
import type { AppConfig, Project } from "../state/types";
import { foundRepositories, initiallyChecked, relativeTo, withFoundProjects } from "./discoveryModel";

const card = (path: string): Project => ({
  id: path,
  title: path,
  description: "",
  path,
  url: "",
  icon: "bot",
  iconColor: "blue",
  presets: [],
  defaultPresetId: "",
});

describe("relativeTo", () => {
  it.each([
    ["/home/me/src", "/home/me/src/site", "site"],
    ["/home/me/src/", "/home/me/src/a/b", "a/b"],
    ["/home/me/src", "/home/me/src", "."],
    ["/home/me/src", "/home/me/srcs/x", "/home/me/srcs/x"],
    ["C:\\Users\\me\\src", "C:\\Users\\me\\src\\site", "site"],
  ])("%s holds %s as %s", (folder, path, expected) => {
    expect(relativeTo(folder, path)).toBe(expected);
  });
});

describe("the found list", () => {
  const scans = [
    {
      folder: "/src",
      repositories: [
        { path: "/src/a", name: "a", branch: "main" },
        { path: "/src/inner/b", name: "b", branch: null },
      ],
    },
    // A second dropped folder inside the first finds the same repository again.
    { folder: "/src/inner", repositories: [{ path: "/src/inner/b", name: "b", branch: null }] },
  ];

  it("lists each repository once, marks those on the board and checks the others", () => {
    const found = foundRepositories(scans, [card("/src/a")]);
    expect(found.map((entry) => [entry.relativePath, entry.onBoard])).toEqual([
      ["a", true],
      ["inner/b", false],
    ]);
    expect([...initiallyChecked(found)]).toEqual(["/src/inner/b"]);
  });

  it("adds the checked ones in one document, in one category, never twice", () => {
    const config: AppConfig = { ...defaultConfig(), projects: [card("/src/a")] };
    const found = foundRepositories(
      [{ folder: "/src", repositories: [...scans[0]!.repositories, { path: "/src/c", name: "c", branch: "dev" }] }],
      [],
    );
    const categoryId = config.categories[0]!.id;
    const { config: next, added } = withFoundProjects(config, found, new Set(["/src/a", "/src/c"]), categoryId);
    expect(added).toBe(1);
    const project = next.projects.at(-1)!;
    expect(project).toMatchObject({ title: "c", path: "/src/c", icon: "bot", iconColor: "blue", categoryId });
    expect(project.presets).toHaveLength(1);
    expect(project.defaultPresetId).toBe(project.presets[0]!.id);
    expect(withFoundProjects(config, found, new Set(["/src/c"]), "gone").config.projects.at(-1)!.categoryId).toBeUndefined();
  });
});
