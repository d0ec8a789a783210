import { describe, expect, it } from "vitest";
import { isHexColor, mixHex, rgbaText } from "./colors";
import { resolveTheme, themeColors, themeForMode } from "./theme";

describe("colour arithmetic", () => {
  it.each([
    ["#1288e8", 0, 0.16, "#0f72c3"],
    ["#1288e8", 255, 0.22, "#46a2ed"],
    ["#1288e8", 255, 0.12, "#2e96eb"],
    ["#ABCDEF", 0, 0.16, "#90acc9"],
    // 230 + 25 × 0.22 = 235.5: halves round up.
    ["#e6e6e6", 255, 0.22, "#ececec"],
    ["#000000", 255, 0.5, "#808080"],
  ])("mixHex(%s, %i, %d) is %s", (color, target, ratio, expected) => {
    expect(mixHex(color, target, ratio)).toBe(expected);
  });

  it.each([
    ["#1288e8", 0.1, "rgba(18, 136, 232, 0.1)"],
    ["#00B7F4", 0.32, "rgba(0, 183, 244, 0.32)"],
    ["#ffffff", 1, "rgba(255, 255, 255, 1)"],
  ])("rgbaText(%s, %d) is %s", (color, alpha, expected) => {
    expect(rgbaText(color, alpha)).toBe(expected);
  });

  it.each([
    ["#ABCDEF", true],
    ["#abcdef", true],
    ["#abc", false],
    ["abcdef", false],
    ["#abcdefa", false],
    ["#ghijkl", false],
    [null, false],
  ])("isHexColor(%j) is %s", (value, expected) => {
    expect(isHexColor(value)).toBe(expected);
  });
});

describe("theme records", () => {
  it("derives the blue preset's colours in both modes", () => {
    expect(themeForMode("blue", "light")).toEqual({
      accent: "#1288e8",
      hover: "#0f72c3",
      divider: "#46a2ed",
      soft: "rgba(18, 136, 232, 0.1)",
      border: "rgba(18, 136, 232, 0.32)",
    });
    expect(themeForMode("blue", "dark")).toEqual({
      accent: "#1288e8",
      hover: "#2e96eb",
      divider: "#46a2ed",
      soft: "rgba(18, 136, 232, 0.18)",
      border: "rgba(18, 136, 232, 0.3)",
    });
  });

  it("keeps a custom accent as written and derives the rest in lower case", () => {
    expect(themeForMode("#ABCDEF", "light")).toMatchObject({ accent: "#ABCDEF", hover: "#90acc9", divider: "#bdd8f3" });
  });

  it.each([
    ["teal", "dark", { accent: "#00B7F4", soft: "rgba(0, 183, 244, 0.18)", border: "rgba(0, 183, 244, 0.3)" }],
    ["#00b7f4", "dark", { accent: "#00b7f4", soft: "rgba(0, 183, 244, 0.24)", border: "rgba(0, 183, 244, 0.34)" }],
    // Any mode other than "light" takes the dark variants.
    ["teal", "sepia", { soft: "rgba(0, 183, 244, 0.18)" }],
  ])("%s in %s mode", (themeColor, colorMode, expected) => {
    expect(themeForMode(themeColor, colorMode)).toMatchObject(expected);
  });

  it.each([
    ["emerald", "#05b647"],
    ["indigo", "#8257f4"],
    ["slate", "#1288e8"],
    ["purple", "#ff5b57"],
    ["#abc", "#ff5b57"],
    [undefined, "#ff5b57"],
  ])("%s shows the accent %s", (themeColor, accent) => {
    expect(resolveTheme(themeColor).accent).toBe(accent);
  });

  it("lists the nine presets in display order", () => {
    expect(themeColors.map((color) => color.value)).toEqual([
      "red", "orange", "amber", "lime", "green", "teal", "blue", "violet", "pink",
    ]);
  });
});
