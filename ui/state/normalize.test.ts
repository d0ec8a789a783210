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

  // The native reader accepts the setting only as a boolean, and an older Velto drops it: only a
  // stored true turns launching on, and off leaves no trace.
  it.each([
    [{ allowAgentLaunch: true }, { allowAgentLaunch: true }],
    [{ allowAgentLaunch: true, later: 1 }, { allowAgentLaunch: true }],
    [{ allowAgentLaunch: false }, undefined],
    [{ allowAgentLaunch: "true" }, undefined],
    [{}, undefined],
    [null, undefined],
    [true, undefined],
  ])("keeps the agent launch setting %j as %j", (mcp, expected) => {
    const result = normalizeConfig({ mcp }, "linux");
    expect(result.mcp).toEqual(expected);
    expect("mcp" in result).toBe(expected !== undefined);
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

describe("normalizeConfig: records the screens cannot read", () => {
  const wellFormed = {
    id: "p",
    title: "Site",
    description: "",
    path: "/work/site",
    url: "",
    icon: null,
    iconColor: "teal",
    editorId: null,
    presets: [{ id: "run", name: "Run", command: "./start.sh" }],
    defaultPresetId: "run",
  };
  const projectsOf = (projects: unknown) =>
    normalizeConfig({ categories: [{ id: "3", name: "Three" }], projects }, "linux").projects;

  it.each<[string, unknown[], object[]]>([
    ["a project without presets gets none", [{ id: "p", title: "Site", path: "/s" }], [{ id: "p", presets: [] }]],
    ["presets that are not a list become none", [{ ...wellFormed, presets: { id: "run" } }], [{ id: "p", presets: [] }]],
    ["null presets become none", [{ ...wellFormed, presets: null }], [{ id: "p", presets: [] }]],
    [
      "numbers and booleans in id, title and path become their text",
      [{ ...wellFormed, id: 7, title: 2024, path: true }],
      [{ id: "7", title: "2024", path: "true" }],
    ],
    [
      "a project whose id, title or path is missing, null or an object is left out",
      [{ ...wellFormed, id: null }, { ...wellFormed, title: { zh: "站点" } }, { ...wellFormed, path: undefined }, wellFormed],
      [wellFormed],
    ],
    ["list members that are not objects are left out", [null, 5, "p", [wellFormed], wellFormed], [wellFormed]],
    [
      "description and url without text become empty, with text from numbers",
      [{ ...wellFormed, description: null, url: 42 }],
      [{ description: "", url: "42" }],
    ],
    [
      "icon, colour and references keep text and null and lose other values",
      [{ ...wellFormed, icon: ["bot"], iconColor: null, editorId: {}, defaultPresetId: 1 }],
      [{ iconColor: null, defaultPresetId: "1" }],
    ],
    ["a numeric categoryId naming a category is kept as text", [{ ...wellFormed, categoryId: 3 }], [{ categoryId: "3" }]],
    [
      "presets keep their order without members unusable as presets",
      [{ ...wellFormed, presets: [null, { name: "no id" }, { id: 2, command: 5 }, { id: "b", name: "B", command: "b" }] }],
      [{ presets: [{ id: "2", name: "", command: "5" }, { id: "b", name: "B", command: "b" }] }],
    ],
  ])("%s", (_name, projects, expected) => {
    expect(projectsOf(projects)).toMatchObject(expected);
  });

  it("drops the keys that had no usable value", () => {
    const [result] = projectsOf([{ ...wellFormed, icon: ["bot"], editorId: {} }]);
    expect(result).not.toHaveProperty("icon");
    expect(result).not.toHaveProperty("editorId");
  });

  it("keeps lastOpenedAt only as an integer, and leaves it out otherwise", () => {
    const stamps: unknown[] = [1765870000000, 0, null, "1765870000000", 1.5, Number.NaN, true, undefined];
    const projects = projectsOf(stamps.map((lastOpenedAt, index) => ({ ...wellFormed, id: `p${index}`, lastOpenedAt })));
    expect(projects.map((project) => ("lastOpenedAt" in project ? project.lastOpenedAt : "absent"))).toEqual([
      1765870000000, 0, "absent", "absent", "absent", "absent", "absent", "absent",
    ]);
  });

  it("leaves a well-formed document as it is", () => {
    const document = {
      projects: [{ ...wellFormed, categoryId: "work", extra: { kept: true }, lastOpenedAt: 1765870000000 }],
      categories: [{ id: "work", name: "Work" }],
      editors: [helix],
      defaultEditorId: "hx",
      terminals: customTerminals,
      defaultTerminalId: "wez",
      terminal: { kind: "custom", command: "/usr/bin/wezterm" },
      appearance: { themeColor: "teal", interfaceFont: "Noto Sans", colorMode: "dark", language: "en-US", projectOrder: "recent" },
    };
    expect(normalizeConfig(structuredClone(document), "linux")).toEqual(document);
  });

  it.each<[string, object, Partial<Record<string, unknown>>]>([
    [
      "categories keep members with an id, named as text or empty",
      { categories: [null, { name: "no id" }, { id: 1, name: 2 }, { id: "x" }] },
      { categories: [{ id: "1", name: "2" }, { id: "x", name: "" }] },
    ],
    [
      "editors keep members with an id; arguments are a list of texts",
      {
        editors: [7, { id: "hx", name: "Helix", command: "hx", args: "{path}" }, { id: "a", args: ["{path}", 1, null] }],
        defaultEditorId: "a",
      },
      {
        editors: [
          { id: "hx", name: "Helix", command: "hx", args: [] },
          { id: "a", name: "", command: "", args: ["{path}", "1"] },
        ],
        defaultEditorId: "a",
      },
    ],
    [
      "a numeric defaultEditorId naming an editor is kept as text",
      { editors: [{ ...helix, id: 5 }], defaultEditorId: 5 },
      { defaultEditorId: "5" },
    ],
    [
      "terminals that are all unusable give the platform's default",
      { terminals: [null, { name: "no id" }], defaultTerminalId: "x" },
      { terminals: [systemTerminal], defaultTerminalId: "system", terminal: { kind: "system", command: "" } },
    ],
    [
      "a terminal whose id repeats an earlier one is left out",
      {
        terminals: [{ id: "t", kind: "system" }, { id: "t", kind: "custom", command: "/usr/bin/kitty" }],
        terminal: { kind: "custom", command: "/usr/bin/kitty" },
      },
      {
        terminals: [{ id: "t", name: "", kind: "system", command: "" }],
        defaultTerminalId: "t",
        terminal: { kind: "system", command: "" },
      },
    ],
    [
      "a numeric defaultTerminalId names the terminal of that text",
      { terminals: [systemTerminal, { id: 2, name: "kitty", kind: "custom", command: "/usr/bin/kitty" }], defaultTerminalId: 2 },
      { defaultTerminalId: "2", terminal: { kind: "custom", command: "/usr/bin/kitty" } },
    ],
    [
      "a project order other than recent is manual, which is left out",
      { appearance: { projectOrder: "manual" } },
      { appearance: normalizeConfig({}, "linux").appearance },
    ],
    [
      "an appearance that is a list gives the default appearance",
      { appearance: ["dark", "en-US"] },
      { appearance: normalizeConfig({}, "linux").appearance },
    ],
  ])("%s", (_name, input, expected) => {
    const result = normalizeConfig(input, "linux");
    for (const [key, value] of Object.entries(expected)) expect(result[key]).toEqual(value);
  });

  it.each([null, [], [{ projects: [] }], "text", 12, true])("turns the stored value %j into the default document", (stored) => {
    expect(normalizeConfig(stored, "linux")).toEqual(defaultConfig("linux"));
  });
});
