import { icons } from "lucide-react";
import { describe, expect, it } from "vitest";
import { iconValue } from "./iconValue";
import { findIcon, resolveProjectIcon } from "./projectIcons";

const values = Object.keys(icons)
  .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
  .map(iconValue);

describe("icon names", () => {
  it.each([
    ["FolderOpen", "folder-open"],
    ["AArrowDown", "a-arrow-down"],
    ["Grid2x2", "grid2x2"],
    ["ArrowDown01", "arrow-down01"],
    ["Bot", "bot"],
  ])("%s is stored as %s", (name, value) => {
    expect(iconValue(name)).toBe(value);
  });

  it("gives every icon of the set a value of its own", () => {
    expect(new Set(values).size).toBe(Object.keys(icons).length);
  });

  it.each([
    ["bot", "bot"],
    ["audio", "audio-lines"],
    ["terminal", "square-terminal"],
    ["", undefined],
    ["no-such-icon", undefined],
  ])("finds %j as %j", (stored, value) => {
    const found = findIcon(values, stored);
    expect(found?.value).toBe(value);
    if (found) expect(values[found.index]).toBe(value);
  });
});

describe("resolveProjectIcon", () => {
  const fallbackFor = (title: string) => resolveProjectIcon({ title, icon: "no-such-icon", iconColor: "" }, values);

  it.each([
    ["a named colour", "violet", "#8257f4"],
    ["a custom colour as it is", "#AbCdEf", "#AbCdEf"],
    ["a legacy class", "bg-emerald-500", "#05b647"],
    ["another legacy class", "bg-slate-900", "#1288e8"],
    ["an unknown value: the colour from the title", "purple", fallbackFor("ab").background],
    ["a short hex: the colour from the title", "#abc", fallbackFor("ab").background],
  ])("takes %s", (_case, iconColor, background) => {
    expect(resolveProjectIcon({ title: "ab", icon: "bot", iconColor }, values).background).toBe(background);
  });

  it("falls back by the sum of the title's code units", () => {
    // "ab" sums to 97 + 98 = 195: colour 195 % 9 = 6 (blue), icon 195 of the list.
    expect(fallbackFor("ab").background).toBe("#1288e8");
    const entry = (index: number) => ({ value: values[index], index });
    expect(fallbackFor("ab").icon).toEqual(entry(195 % values.length));
    // An empty title sums to 0; a character outside the basic plane counts its first code unit once.
    expect(fallbackFor("").icon).toEqual(entry(0));
    expect(fallbackFor("😀").icon).toEqual(entry(0xd83d % values.length));
  });

  it("gives the same fallback to the same title and keeps a known icon", () => {
    expect(fallbackFor("Website")).toEqual(fallbackFor("Website"));
    expect(resolveProjectIcon({ title: "x", icon: "folder-open", iconColor: "red" }, values).icon?.value).toBe(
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
