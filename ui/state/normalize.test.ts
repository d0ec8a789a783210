import { describe, expect, it } from "vitest";
import { defaultConfig } from "./defaults";
import { normalizeConfig } from "./normalize";
import type { Platform } from "./types";

const windowsTerminals = [
  { id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" },
  { id: "powershell", name: "PowerShell", kind: "powershell", command: "powershell.exe" },
];
const systemTerminal = { id: "system", name: "系统默认终端", kind: "system", command: "" };
const customTerminals = [
  { id: "kitty", name: "kitty", kind: "custom", command: "/usr/bin/kitty" },
  { id: "wez", name: "WezTerm", kind: "custom", command: "/usr/bin/wezterm" },
];
const codeWithBlanks = { id: "code", name: "VS Code", command: " Code ", args: ["{path}"] };
const zed = { id: "zed", name: "Zed", command: "zed", args: ["{path}"] };
const helix = { id: "hx", name: "Helix", command: "hx", args: ["{path}"] };

const project = (id: string, categoryId?: string | null) => ({
  id,
  title: id,
  path: `/work/${id}`,
  presets: [],
  defaultPresetId: "",
  extra: { kept: true },
  ...(categoryId === undefined ? {} : { categoryId }),
});

describe("normalizeConfig: terminals", () => {
  it.each<[string, Platform, object, object]>([
    [
      "Windows replaces custom terminals by its two built-in ones and keeps a valid default id",
      "windows",
      { terminals: customTerminals, defaultTerminalId: "powershell", terminal: { kind: "custom", command: "x" } },
      { terminals: windowsTerminals, defaultTerminalId: "powershell", terminal: { kind: "powershell", command: "powershell.exe" } },
    ],
    [
      "Windows falls back to the terminal matching `terminal` when the id is unknown",
      "windows",
      { defaultTerminalId: "kitty", terminal: { kind: "powershell", command: "powershell.exe" } },
      { defaultTerminalId: "powershell", terminal: { kind: "powershell", command: "powershell.exe" } },
    ],
    [
      "Windows falls back to cmd when neither id nor `terminal` match",
      "windows",
      { defaultTerminalId: "kitty", terminal: { kind: "custom", command: "/usr/bin/kitty" } },
      { defaultTerminalId: "cmd", terminal: { kind: "cmd", command: "cmd.exe" } },
    ],
    [
      "Windows: a document naming system as default still gets cmd",
      "windows",
      { terminals: [systemTerminal], defaultTerminalId: "system", terminal: { kind: "custom", command: "kitty" } },
      { terminals: windowsTerminals, defaultTerminalId: "cmd", terminal: { kind: "cmd", command: "cmd.exe" } },
    ],
    [
      "Linux keeps a stored list without adding system, and `terminal` follows the default id",
      "linux",
      { terminals: customTerminals, defaultTerminalId: "wez", terminal: { kind: "custom", command: "/usr/bin/kitty" } },
      { terminals: customTerminals, defaultTerminalId: "wez", terminal: { kind: "custom", command: "/usr/bin/wezterm" } },
    ],
    [
      "Linux: `terminal` of kind custom is replaced by the system default it names by id",
      "linux",
      {
        terminals: [systemTerminal, ...customTerminals],
        defaultTerminalId: "system",
        terminal: { kind: "custom", command: "/usr/bin/kitty" },
      },
      { defaultTerminalId: "system", terminal: { kind: "system", command: "" } },
    ],
    [
      "Linux turns a legacy custom `terminal` into a terminal of its own, first and default",
      "linux",
      { terminal: { kind: "custom", command: " /opt/term/bin/term " } },
      {
        terminals: [
          { id: "legacy-terminal", name: "自定义终端", kind: "custom", command: " /opt/term/bin/term " },
          systemTerminal,
        ],
        defaultTerminalId: "legacy-terminal",
        terminal: { kind: "custom", command: " /opt/term/bin/term " },
      },
    ],
    [
      "Linux ignores a legacy custom `terminal` whose command is blank",
      "linux",
      { terminals: [], terminal: { kind: "custom", command: "   " } },
      { terminals: [systemTerminal], defaultTerminalId: "system", terminal: { kind: "system", command: "" } },
    ],
    [
      "macOS ignores the legacy `terminal` when a terminal list is stored",
      "macos",
      { terminals: customTerminals, terminal: { kind: "custom", command: "/Applications/Warp.app" } },
      { terminals: customTerminals, defaultTerminalId: "kitty" },
    ],
    [
      "an unknown platform gets the system terminal",
      "unknown",
      { terminals: "not a list" },
      { terminals: [systemTerminal], defaultTerminalId: "system" },
    ],
  ])("%s", (_name, platform, input, expected) => {
    expect(normalizeConfig(input, platform)).toMatchObject(expected);
  });
});

describe("normalizeConfig: editors", () => {
  it.each<[string, Platform, object, object[], string | undefined]>([
    ["Windows drops code, zed and cursor with the default naming one", "windows",
      { editors: [codeWithBlanks, zed, helix], defaultEditorId: "code" }, [helix], undefined],
    ["Linux keeps the same editors and the default", "linux",
      { editors: [codeWithBlanks, zed, helix], defaultEditorId: "code" }, [codeWithBlanks, zed, helix], "code"],
    ["macOS keeps them too", "macos", { editors: [codeWithBlanks], defaultEditorId: "code" }, [codeWithBlanks], "code"],
    ["a default naming no editor is removed", "linux", { editors: [helix], defaultEditorId: "gone" }, [helix], undefined],
    ["a null default is removed", "linux", { editors: [helix], defaultEditorId: null }, [helix], undefined],
    ["editors that are not a list become empty", "linux", { editors: { id: "x" } }, [], undefined],
  ])("%s", (_name, platform, input, editors, defaultEditorId) => {
    const result = normalizeConfig(input, platform);
    expect(result.editors).toEqual(editors);
    expect(result.defaultEditorId).toBe(defaultEditorId);
    expect(Object.hasOwn(result, "defaultEditorId")).toBe(defaultEditorId !== undefined);
  });
});

describe("normalizeConfig: categories and projects", () => {
  it("gives a document without categories the two built-in ones", () => {
    expect(normalizeConfig({}, "linux").categories).toEqual([
      { id: "category-1", name: "分类 1" },
      { id: "category-2", name: "分类 2" },
    ]);
  });

  it("keeps an empty category list empty and uncategorises every project", () => {
    const result = normalizeConfig({ categories: [], projects: [project("a", "category-1")] }, "linux");
    expect(result.categories).toEqual([]);
    expect(result.projects[0]).not.toHaveProperty("categoryId");
  });

  it.each([
    ["a known category", "work", "work"],
    ["a category that no longer exists", "deleted", undefined],
    ["an empty id", "", undefined],
    ["null", null, undefined],
  ])("keeps a project's categoryId only for %s", (_name, categoryId, expected) => {
    const input = { categories: [{ id: "work", name: "Work" }], projects: [project("a", categoryId)] };
    const [result] = normalizeConfig(input, "linux").projects;
    expect(result?.categoryId).toBe(expected);
    expect(Object.hasOwn(result!, "categoryId")).toBe(expected !== undefined);
    expect(result?.extra).toEqual({ kept: true });
  });

  it("keeps the order of projects and does not change the input", () => {
    const input = { categories: [], projects: [project("b", "x"), project("a"), project("c")] };
    const before = structuredClone(input);
    expect(normalizeConfig(input, "linux").projects.map((entry) => entry.id)).toEqual(["b", "a", "c"]);
    expect(input).toEqual(before);
  });
});

describe("normalizeConfig: the whole document", () => {
  it("turns nothing into the platform's default document", () => {
    for (const platform of ["windows", "macos", "linux", "unknown"] as const) {
      expect(normalizeConfig(undefined, platform)).toEqual(defaultConfig(platform));
    }
  });

  it("passes unknown keys through and completes the appearance", () => {
    const result = normalizeConfig(
      { futureKey: [1, 2], appearance: { themeColor: "slate", interfaceFont: "system", language: "en" } },
      "linux",
    );
    expect(result.futureKey).toEqual([1, 2]);
    expect(result.appearance).toEqual({
      themeColor: "blue",
      interfaceFont: '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", sans-serif',
      colorMode: "light",
      language: "zh-CN",
    });
  });

  it("is stable: normalising a normalised document changes nothing", () => {
    const input = {
      terminal: { kind: "custom", command: "/usr/bin/kitty" },
      editors: [helix],
      defaultEditorId: "hx",
      projects: [project("a", "category-2")],
    };
    const once = normalizeConfig(input, "linux");
    expect(normalizeConfig(once, "linux")).toEqual(once);
  });
});
