import { describe, expect, it } from "vitest";
import { appearanceProperties } from "./apply";
import { fontLabel, geistFontStack, installedFontValue, resolveFont, systemFontStack } from "./fonts";
import { normalizeAppearance, normalizeLanguage } from "./normalize";
import { windowBackgroundColor } from "./windowBackground";

describe("normalizeAppearance", () => {
  it("fills a missing record with the defaults", () => {
    expect(normalizeAppearance(undefined)).toEqual({
      themeColor: "blue",
      interfaceFont: geistFontStack,
      colorMode: "light",
      language: "zh-CN",
    });
  });

  it.each([
    [{ themeColor: "emerald" }, { themeColor: "green" }],
    [{ themeColor: "slate" }, { themeColor: "blue" }],
    [{ themeColor: "purple" }, { themeColor: "purple" }],
    [{ themeColor: "#ABCDEF" }, { themeColor: "#ABCDEF" }],
    [{ interfaceFont: "geist" }, { interfaceFont: geistFontStack }],
    [{ interfaceFont: "system" }, { interfaceFont: systemFontStack }],
    [{ interfaceFont: "   " }, { interfaceFont: geistFontStack }],
    [{ interfaceFont: "  Inter, sans-serif " }, { interfaceFont: "Inter, sans-serif" }],
    [{ interfaceFont: null }, { interfaceFont: geistFontStack }],
    [{ language: "en" }, { language: "zh-CN" }],
    [{ language: "en-US" }, { language: "en-US" }],
    [{ colorMode: "dark" }, { colorMode: "dark" }],
    [{ colorMode: "sepia" }, { colorMode: "sepia" }],
  ])("%j becomes %j", (input, expected) => {
    expect(normalizeAppearance(input)).toMatchObject(expected);
  });

  it.each([
    ["en-US", "en-US"],
    ["en", "zh-CN"],
    ["zh", "zh-CN"],
    [undefined, "zh-CN"],
  ])("normalizeLanguage(%j) is %s", (value, expected) => {
    expect(normalizeLanguage(value)).toBe(expected);
  });
});

describe("fonts", () => {
  it.each([
    [geistFontStack, "Geist", geistFontStack],
    ["geist", "Geist", geistFontStack],
    ["system", "系统字体", systemFontStack],
    [systemFontStack, "系统字体", systemFontStack],
    ["", "Geist", geistFontStack],
    [installedFontValue("Noto Sans SC"), "Noto Sans SC", installedFontValue("Noto Sans SC")],
    ["Inter, sans-serif", "Inter", "Inter, sans-serif"],
    [", sans-serif", "界面字体", ", sans-serif"],
  ])("%j is labelled %s with the stack %s", (value, label, stack) => {
    expect(resolveFont(value)).toMatchObject({ label, stack });
    expect(fontLabel(value)).toBe(label);
  });

  it("writes an installed family as a JSON string before the system stack", () => {
    expect(installedFontValue("Noto Sans SC")).toBe(`"Noto Sans SC", ${systemFontStack}`);
    expect(installedFontValue('Odd "Quoted" Font')).toBe(`"Odd \\"Quoted\\" Font", ${systemFontStack}`);
  });
});

describe("window background", () => {
  it.each([
    ["windows", "dark", "windows-10", [30, 33, 36, 255]],
    ["windows", "dark", "windows-11", [30, 33, 36, 255]],
    ["windows", "light", "windows-10", [255, 255, 255, 255]],
    ["windows", "light", "windows-11", [239, 244, 249, 255]],
    ["windows", "sepia", "windows-11", [239, 244, 249, 255]],
    ["macos", "dark", "windows-11", [23, 23, 23, 255]],
    ["linux", "light", "windows-11", [247, 249, 252, 255]],
    ["unknown", "dark", "windows-11", [23, 23, 23, 255]],
  ] as const)("%s in %s mode on %s is %j", (platform, colorMode, version, expected) => {
    expect(windowBackgroundColor(colorMode, version, platform)).toEqual(expected);
  });
});

describe("appearance properties", () => {
  it("writes every custom property from a custom light appearance", () => {
    expect(
      appearanceProperties({ themeColor: "#ABCDEF", interfaceFont: "system", colorMode: "light" }, "windows-11", "windows"),
    ).toEqual({
      "--app-font-family": systemFontStack,
      "--app-accent": "#ABCDEF",
      "--app-accent-hover": "#90acc9",
      "--app-accent-divider": "#bdd8f3",
      "--app-accent-soft": "rgba(171, 205, 239, 0.1)",
      "--app-accent-border": "rgba(171, 205, 239, 0.32)",
      "--app-window-background": "239 244 249",
    });
  });

  it("uses the dark window background on macOS in dark mode", () => {
    expect(appearanceProperties({ colorMode: "dark" }, "windows-11", "macos")["--app-window-background"]).toBe(
      "23 23 23",
    );
  });
});
