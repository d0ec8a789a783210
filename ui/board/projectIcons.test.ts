import { icons } from "lucide-react";
import { describe, expect, it } from "vitest";
import { buildProjectIcons, findIcon, iconLabel, iconValue, resolveProjectIcon, type IconComponent } from "./projectIcons";

const projectIcons = buildProjectIcons(icons as unknown as Record<string, IconComponent>);

describe("icon names", () => {
  it.each([
    ["FolderOpen", "folder-open", "Folder Open"],
    ["AArrowDown", "a-arrow-down", "A Arrow Down"],
    ["Grid2x2", "grid2x2", "Grid2x2"],
    ["ArrowDown01", "arrow-down01", "Arrow Down01"],
    ["Bot", "bot", "Bot"],
  ])("%s is stored as %s and labelled %s", (name, value, label) => {
    expect(iconValue(name)).toBe(value);
    expect(iconLabel(name)).toBe(label);
  });

  it("lists every icon of the set once, in code-unit order, with unique values", () => {
    expect(projectIcons.length).toBe(Object.keys(icons).length);
    const names = projectIcons.map((entry) => entry.label.replaceAll(" ", ""));
    expect(names).toEqual([...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));
    expect(new Set(projectIcons.map((entry) => entry.value)).size).toBe(projectIcons.length);
  });

  it.each([
    ["bot", "bot"],
    ["audio", "audio-lines"],
    ["terminal", "square-terminal"],
    ["", undefined],
    ["no-such-icon", undefined],
  ])("finds %j as %j", (stored, value) => {
    expect(findIcon(projectIcons, stored)?.value).toBe(value);
  });
});

describe("resolveProjectIcon", () => {
  const fallbackFor = (title: string) => resolveProjectIcon({ title, icon: "no-such-icon", iconColor: "" }, projectIcons);

  it.each([
    ["a named colour", "violet", "#8257f4"],
    ["a custom colour as it is", "#AbCdEf", "#AbCdEf"],
    ["a legacy class", "bg-emerald-500", "#05b647"],
    ["another legacy class", "bg-slate-900", "#1288e8"],
    ["an unknown value: the colour from the title", "purple", fallbackFor("ab").background],
    ["a short hex: the colour from the title", "#abc", fallbackFor("ab").background],
  ])("takes %s", (_case, iconColor, background) => {
    expect(resolveProjectIcon({ title: "ab", icon: "bot", iconColor }, projectIcons).background).toBe(background);
  });

  it("falls back by the sum of the title's code units", () => {
    // "ab" sums to 97 + 98 = 195: colour 195 % 9 = 6 (blue), icon 195 of the list.
    expect(fallbackFor("ab").background).toBe("#1288e8");
    expect(fallbackFor("ab").icon).toBe(projectIcons[195 % projectIcons.length]);
    // An empty title sums to 0; a character outside the basic plane counts its first code unit once.
    expect(fallbackFor("").icon).toBe(projectIcons[0]);
    expect(fallbackFor("😀").icon).toBe(projectIcons[0xd83d % projectIcons.length]);
  });

  it("gives the same fallback to the same title and keeps a known icon", () => {
    expect(fallbackFor("Website")).toEqual(fallbackFor("Website"));
    expect(resolveProjectIcon({ title: "x", icon: "folder-open", iconColor: "red" }, projectIcons).icon?.value).toBe(
      "folder-open",
    );
  });

  it("gives the colour while the icon set is still loading", () => {
    expect(resolveProjectIcon({ title: "ab", icon: "bot", iconColor: "red" }, null)).toEqual({
      icon: undefined,
      background: "#ff5b57",
    });
  });
});
