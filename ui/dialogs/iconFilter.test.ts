import { icons } from "lucide-react";
import { iconValues } from "virtual:velto-icon-set";
import { describe, expect, it } from "vitest";
import { iconLabel } from "../board/iconValue";
import { filterIcons, labelOfValue } from "./iconFilter";

const libraryNames = Object.keys(icons).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

describe("icon labels", () => {
  it.each([
    ["folder-open", "Folder Open"],
    ["a-arrow-down", "A Arrow Down"],
    ["grid2x2", "Grid2x2"],
    ["arrow-down01", "Arrow Down01"],
    ["arrow-down-az", "Arrow Down AZ"],
  ])("shows %s as %s", (value, label) => {
    expect(labelOfValue(value)).toBe(label);
  });

  // The stored names lose the case of capitals inside a word; the build lists those labels.
  it("reads back every icon's label from its stored name", () => {
    expect(iconValues.map(labelOfValue)).toEqual(libraryNames.map(iconLabel));
  });
});

describe("filterIcons", () => {
  const values = ["a-arrow-down", "arrow-down-az", "bot", "folder", "folder-open", "folder-open-dot", "square-terminal", "terminal"];
  const all = [...values];

  it.each([
    ["folder open", ["folder-open", "folder-open-dot"]],
    ["folder-open", ["folder-open", "folder-open-dot"]],
    ["  FOLDER ", ["folder", "folder-open", "folder-open-dot"]],
    ["Down AZ", ["arrow-down-az"]],
    ["terminal", ["square-terminal", "terminal"]],
    ["", all],
    ["   ", all],
    ["no such icon", []],
    ["folder  open", []],
    ["folder_open", []],
  ])("finds for %j: %j", (filter, expected) => {
    expect(filterIcons(values, filter).map((index) => values[index])).toEqual(expected);
  });

  it("finds Folder Open of the icon set by its label and by its stored name", () => {
    for (const filter of ["folder open", "folder-open"]) {
      expect(filterIcons(iconValues, filter).map((index) => iconValues[index])).toContain("folder-open");
    }
  });
});
