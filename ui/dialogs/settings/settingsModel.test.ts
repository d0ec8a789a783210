import { describe, expect, it } from "vitest";
import { geistFontStack, installedFontValue, systemFontStack } from "../../appearance/fonts";
import { normalizeConfig } from "../../state/normalize";
import type { AppConfig, Platform, Project, TerminalPreset } from "../../state/types";
import {
  addEditor,
  addTerminal,
  appliedDocument,
  chooseEditorExecutable,
  chooseTerminalExecutable,
  defaultTerminalIn,
  deleteEditor,
  deleteTerminal,
  editorLocationText,
  executableDisplayName,
  exportFileName,
  fontOptions,
  formatByteSize,
  initialSettingsCopy,
  installedFamilies,
  platformTerminalName,
  savedSize,
  setDefaultTerminal,
  settingsTerminalList,
  terminalConfigOf,
  terminalName,
} from "./settingsModel";

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const systemTerminal: TerminalPreset = { id: "system", name: "系统默认终端", kind: "system", command: "" };
const kitty: TerminalPreset = { id: "kitty", name: "kitty", kind: "custom", command: "/usr/bin/kitty" };
const alacritty: TerminalPreset = { id: "alacritty", name: "Alacritty", kind: "custom", command: "/usr/bin/alacritty" };

/** A held document as the state holder keeps it: always normalised. */
function held(document: Partial<AppConfig>, platform: Platform = "linux"): AppConfig {
  return normalizeConfig(document, platform);
}

function project(id: string): Project {
  return {
    id,
    title: id,
    description: "",
    path: `/home/ada/${id}`,
    url: "",
    icon: "bot",
    iconColor: "blue",
    presets: [],
    defaultPresetId: "",
  };
}

describe("executableDisplayName", () => {
  it.each([
    ["C:\\Users\\me\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe", "VS Code"],
    ["/Applications/Visual Studio Code.app/Contents/MacOS/Electron", "Visual Studio Code"],
    ["/usr/bin/wezterm", "wezterm"],
    ["", "Editor"],
    ["//\\", "Editor"],
    ["/Applications/iTerm.app", "iTerm"],
    ["/Applications/iTerm2.APP/", "iTerm"],
    ["archive.tar.gz", "archive.tar"],
    ["C:\\tools\\WARP.EXE", "Warp"],
    ["/opt/Zed.app/Contents/MacOS/zed", "Zed"],
    // A program named like a property every object has is still just its name.
    ["/usr/local/bin/constructor", "constructor"],
  ])("%j is shown as %j", (path, name) => {
    expect(executableDisplayName(path)).toBe(name);
  });
});

describe("formatByteSize", () => {
  it.each([
    [0, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    // One decimal rounds the last byte below a megabyte up, still in kilobytes.
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
  ])("%d bytes is %s", (bytes, text) => {
    expect(formatByteSize(bytes)).toBe(text);
  });
});

describe("row texts", () => {
  it.each([
    ["code", "macos", "/Applications/Visual Studio Code.app"],
    ["cursor", "macos", "/Applications/Cursor.app"],
    ["zed", "macos", "/Applications/Zed.app"],
    ["/usr/local/bin/zed", "macos", "/usr/local/bin/zed"],
    ["code", "linux", "code"],
    ["constructor", "macos", "constructor"],
  ] as const)("editor %j on %s is located at %j", (command, platform, text) => {
    expect(editorLocationText(command, platform)).toBe(text);
  });

  it.each([
    ["windows", "Windows Terminal"],
    ["macos", "Terminal"],
    ["linux", "GNOME Terminal"],
    ["unknown", "Terminal"],
  ] as const)("the built-in terminal on %s is %s", (platform, name) => {
    expect(platformTerminalName(platform)).toBe(name);
  });

  it.each([
    [systemTerminal, { key: "systemDefaultTerminal" }],
    [{ ...systemTerminal, id: "old-system" }, { key: "systemDefaultTerminal" }],
    [{ ...systemTerminal, name: "Renamed" }, { key: "systemDefaultTerminal" }],
    [{ id: "legacy-terminal", name: "自定义终端", kind: "custom", command: "kitty" }, { key: "customTerminal" }],
    [{ id: "legacy-terminal", name: "kitty", kind: "custom", command: "kitty" }, { text: "kitty" }],
    [{ id: "t", name: "自定义终端", kind: "custom", command: "kitty" }, { text: "自定义终端" }],
  ])("terminal %j is named %j", (terminal, name) => {
    expect(terminalName(terminal)).toEqual(name);
  });

  it.each([
    [kitty, { kind: "custom", command: "/usr/bin/kitty" }],
    [{ id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" }, { kind: "cmd", command: "" }],
    [{ ...systemTerminal, command: "ignored" }, { kind: "system", command: "" }],
    [{ ...kitty, kind: "" }, { kind: "system", command: "" }],
    [undefined, { kind: "system", command: "" }],
  ])("terminal %j launches as %j", (terminal, config) => {
    expect(terminalConfigOf(terminal)).toEqual(config);
  });
});

describe("terminal list and its default", () => {
  it("puts the system terminal first on Linux when the document has only custom terminals", () => {
    const config = held({ terminals: [kitty, alacritty], defaultTerminalId: "alacritty" });
    const terminals = settingsTerminalList(config, "linux");
    expect(terminals).toEqual([systemTerminal, kitty, alacritty]);
    expect(defaultTerminalIn(terminals, config)?.id).toBe("alacritty");
  });

  it("keeps a list that already holds the system terminal as it is", () => {
    const config = held({ terminals: [kitty, systemTerminal] });
    expect(settingsTerminalList(config, "macos")).toEqual([kitty, systemTerminal]);
  });

  it("offers only the two built-ins on Windows whatever the document holds", () => {
    const config = { ...held({}, "windows"), terminals: [kitty], defaultTerminalId: "kitty" };
    const terminals = settingsTerminalList(config, "windows");
    expect(terminals.map((terminal) => terminal.id)).toEqual(["cmd", "powershell"]);
    expect(defaultTerminalIn(terminals, config)?.id).toBe("cmd");
  });

  it.each([
    ["the id", "alacritty", "/usr/bin/kitty", "alacritty"],
    ["kind and command", "gone", "/usr/bin/kitty", "kitty"],
    ["the first terminal", "gone", "/bin/xterm", "system"],
  ])("finds the default by %s", (_rule, defaultTerminalId, command, id) => {
    const config = { ...held({}), defaultTerminalId, terminal: { kind: "custom", command } };
    expect(defaultTerminalIn([systemTerminal, kitty, alacritty], config)?.id).toBe(id);
  });
});

describe("initialSettingsCopy", () => {
  it("proposes Zed, VS Code and Cursor with Zed as default when a document outside Windows has no editors", () => {
    const copy = initialSettingsCopy(held({}), "macos");
    expect(copy.editors.map((editor) => editor.id)).toEqual(["zed", "code", "cursor"]);
    expect(copy.defaultEditorId).toBe("zed");
    expect(copy.terminals).toEqual([systemTerminal]);
    expect(copy.defaultTerminalId).toBe("system");
  });

  it("proposes no editors on Windows", () => {
    const copy = initialSettingsCopy(held({}, "windows"), "windows");
    expect(copy.editors).toEqual([]);
    expect(copy.defaultEditorId).toBeNull();
    expect(copy.defaultTerminalId).toBe("cmd");
  });

  it("gives stored editors without arguments the folder argument and keeps the stored default", () => {
    const config = held({
      editors: [
        { id: "vim", name: "Vim", command: "gvim", args: [] },
        { id: "idea", name: "IDEA", command: "idea", args: ["--wait", "{path}"] },
      ],
      defaultEditorId: "idea",
    });
    const copy = initialSettingsCopy(config, "linux");
    expect(copy.editors.map((editor) => editor.args)).toEqual([["{path}"], ["--wait", "{path}"]]);
    expect(copy.defaultEditorId).toBe("idea");
    expect(config.editors[0]!.args).toEqual([]);
  });

  it("makes the first editor the default when the document names none", () => {
    const config = held({ editors: [{ id: "vim", name: "Vim", command: "gvim", args: ["{path}"] }] });
    expect(initialSettingsCopy(config, "linux").defaultEditorId).toBe("vim");
  });

  it("normalises the appearance", () => {
    const appearance = { themeColor: "emerald", interfaceFont: "system", colorMode: "dark", language: "en" };
    const config = { ...held({}), appearance };
    expect(initialSettingsCopy(config, "linux").appearance).toEqual({
      themeColor: "green",
      interfaceFont: systemFontStack,
      colorMode: "dark",
      language: "zh-CN",
    });
  });
});

describe("list edits", () => {
  const vsCodePath = "C:\\Users\\me\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe";

  it("adds an editor at the top and makes it the default only when there is none", () => {
    const empty = initialSettingsCopy(held({}, "windows"), "windows");
    const added = addEditor(empty, vsCodePath);
    expect(added.editors).toEqual([
      { id: expect.stringMatching(uuid), name: "VS Code", command: vsCodePath, args: ["{path}"] },
    ]);
    expect(added.defaultEditorId).toBe(added.editors[0]!.id);

    const proposed = initialSettingsCopy(held({}), "linux");
    const second = addEditor(proposed, "/usr/bin/gvim");
    expect(second.editors.map((editor) => editor.name)).toEqual(["gvim", "Zed", "VS Code", "Cursor"]);
    expect(second.defaultEditorId).toBe("zed");
    expect(proposed.editors).toHaveLength(3);
  });

  it("changes an editor's program and name but keeps its arguments", () => {
    const config = held({ editors: [{ id: "e", name: "Old", command: "old", args: ["-n", "{path}"] }] });
    const copy = initialSettingsCopy(config, "linux");
    expect(chooseEditorExecutable(copy, "e", "/usr/bin/wezterm").editors).toEqual([
      { id: "e", name: "wezterm", command: "/usr/bin/wezterm", args: ["-n", "{path}"] },
    ]);
  });

  it("adds a custom terminal at the top, default only when there is none", () => {
    const copy = initialSettingsCopy(held({}), "linux");
    const added = addTerminal(copy, "/Applications/iTerm.app");
    expect(added.terminals).toEqual([
      { id: expect.stringMatching(uuid), name: "iTerm", kind: "custom", command: "/Applications/iTerm.app" },
      systemTerminal,
    ]);
    expect(added.defaultTerminalId).toBe("system");

    const first = addTerminal({ ...copy, terminals: [], defaultTerminalId: null }, "/usr/bin/kitty");
    expect(first.defaultTerminalId).toBe(first.terminals[0]!.id);
  });

  it("gives only custom terminals another program or removes them", () => {
    const copy = initialSettingsCopy(held({ terminals: [kitty] }), "linux");
    expect(chooseTerminalExecutable(copy, "kitty", "/usr/bin/wezterm").terminals[1]).toEqual({
      ...kitty,
      name: "wezterm",
      command: "/usr/bin/wezterm",
    });
    expect(chooseTerminalExecutable(copy, "system", "/usr/bin/wezterm")).toBe(copy);
    expect(deleteTerminal(copy, "system")).toBe(copy);
    expect(deleteTerminal(copy, "missing")).toBe(copy);
  });

  it.each([
    ["a deleted default passes to the system terminal", [kitty, alacritty, systemTerminal], "alacritty", "system"],
    ["without a system terminal the first remaining one is the default", [kitty, alacritty], "alacritty", "kitty"],
    ["deleting the only terminal leaves no default", [alacritty], "alacritty", null],
    ["deleting another terminal keeps the default", [kitty, alacritty, systemTerminal], "kitty", "alacritty"],
  ])("%s", (_case, terminals, deleted, defaultId) => {
    const copy = { ...initialSettingsCopy(held({}), "linux"), terminals, defaultTerminalId: "alacritty" };
    const edited = deleteTerminal(copy, deleted);
    expect(edited.terminals).toEqual(terminals.filter((terminal) => terminal.id !== deleted));
    expect(edited.defaultTerminalId).toBe(defaultId);
  });
});

describe("appliedDocument", () => {
  it("saves the proposed editors and the system terminal a Linux document lacked", () => {
    const config = held({ terminals: [kitty], defaultTerminalId: "kitty" });
    const saved = normalizeConfig(appliedDocument(config, initialSettingsCopy(config, "linux"), "linux"), "linux");
    expect(saved.editors.map((editor) => editor.id)).toEqual(["zed", "code", "cursor"]);
    expect(saved.defaultEditorId).toBe("zed");
    expect(saved.terminals).toEqual([systemTerminal, kitty]);
    expect(saved.defaultTerminalId).toBe("kitty");
    expect(saved.terminal).toEqual({ kind: "custom", command: "/usr/bin/kitty" });
  });

  it("passes the default to the next editor and drops the key once the last editor is deleted", () => {
    const config = held({
      editors: [
        { id: "a", name: "A", command: "a", args: ["{path}"] },
        { id: "b", name: "B", command: "b", args: ["{path}"] },
      ],
      defaultEditorId: "a",
    });
    const withoutA = deleteEditor(initialSettingsCopy(config, "linux"), "a");
    expect(appliedDocument(config, withoutA, "linux").defaultEditorId).toBe("b");

    const applied = appliedDocument(config, deleteEditor(withoutA, "b"), "linux");
    expect(applied.editors).toEqual([]);
    expect(applied).not.toHaveProperty("defaultEditorId");
  });

  it("makes the system terminal the default after the default custom terminal is deleted", () => {
    const config = held({ terminals: [systemTerminal, kitty], defaultTerminalId: "kitty" });
    const applied = appliedDocument(config, deleteTerminal(initialSettingsCopy(config, "linux"), "kitty"), "linux");
    expect(applied.terminals).toEqual([systemTerminal]);
    expect(applied.defaultTerminalId).toBe("system");
    expect(applied.terminal).toEqual({ kind: "system", command: "" });
  });

  it("saves the Windows built-ins with the chosen one as default", () => {
    const config = held({}, "windows");
    const copy = setDefaultTerminal(initialSettingsCopy(config, "windows"), "powershell");
    const applied = appliedDocument(config, copy, "windows");
    expect(applied.defaultTerminalId).toBe("powershell");
    expect(applied.terminal).toEqual({ kind: "powershell", command: "" });
    expect(normalizeConfig(applied, "windows").terminal).toEqual({ kind: "powershell", command: "powershell.exe" });
  });

  it.each([
    ["a default that names no terminal", [kitty, systemTerminal], "gone", "kitty"],
    ["an empty list", [], null, "system"],
  ])("falls back from %s", (_case, terminals, defaultTerminalId, id) => {
    const copy = { ...initialSettingsCopy(held({}), "linux"), terminals, defaultTerminalId };
    expect(appliedDocument(held({}), copy, "linux").defaultTerminalId).toBe(id);
  });

  it("lays the copy over the document as it is now, keeping what changed since opening", () => {
    const opened = held({ projects: [project("a")] });
    const copy = { ...initialSettingsCopy(opened, "linux"), appearance: { ...opened.appearance, themeColor: "pink" } };
    const categories = [{ id: "c", name: "Work" }];
    const now = { ...opened, projects: [project("a"), project("b")], categories, extra: 1 };
    const applied = appliedDocument(now, copy, "linux");
    expect(applied.projects.map((entry) => entry.id)).toEqual(["a", "b"]);
    expect(applied.categories).toEqual([{ id: "c", name: "Work" }]);
    expect(applied.extra).toBe(1);
    expect(applied.appearance.themeColor).toBe("pink");
  });

  it("carries the agent launch switch, leaving the setting out while it is off", () => {
    const off = held({});
    expect(initialSettingsCopy(off, "linux").allowAgentLaunch).toBe(false);
    const on = { ...off, mcp: { allowAgentLaunch: true } };
    expect(initialSettingsCopy(on, "linux").allowAgentLaunch).toBe(true);
    const turnedOn = { ...initialSettingsCopy(off, "linux"), allowAgentLaunch: true };
    expect(appliedDocument(off, turnedOn, "linux").mcp).toEqual({ allowAgentLaunch: true });
    const turnedOff = { ...initialSettingsCopy(on, "linux"), allowAgentLaunch: false };
    expect(appliedDocument(on, turnedOff, "linux")).not.toHaveProperty("mcp");
  });
});

describe("savedSize", () => {
  const bytes = (document: unknown) => new TextEncoder().encode(JSON.stringify(document)).length;

  it("counts the UTF-8 bytes of the document as applying would save it, after every edit", () => {
    const config = held({ categories: [] }, "windows");
    const copy = initialSettingsCopy(config, "windows");
    // Untouched, applying saves the held document itself: `terminal` is derived again on saving.
    expect(savedSize(config, copy, "windows")).toBe(bytes(config));

    const edited = addEditor(copy, "C:\\编辑器\\Code.exe");
    const expected = { ...config, editors: edited.editors, defaultEditorId: edited.defaultEditorId };
    expect(savedSize(config, edited, "windows")).toBe(bytes(expected));
    // The document is ASCII but for the path, whose three Chinese characters take three bytes each.
    expect(savedSize(config, edited, "windows")).toBe(JSON.stringify(expected).length + 3 * 2);
  });
});

describe("exportFileName", () => {
  it("names the file after the whole seconds since 1970", () => {
    expect(exportFileName(Date.UTC(2026, 0, 1))).toBe("velto-config-1767225600.json");
    expect(exportFileName(Date.UTC(2026, 0, 1) + 999)).toBe("velto-config-1767225600.json");
  });
});

describe("fonts", () => {
  it("trims and sorts the installed families by their Chinese reading, keeping duplicates", () => {
    const records = ["  宋体 ", "", "Arial", "黑体", "   ", "Arial"].map((family) => ({ family, aliases: [] }));
    expect(installedFamilies(records)).toEqual(["黑体", "宋体", "Arial", "Arial"]);
  });

  it("offers Geist, the system stack and the installed families", () => {
    expect(fontOptions(["Noto Sans SC"], geistFontStack, "System font")).toEqual([
      { value: geistFontStack, label: "Geist" },
      { value: systemFontStack, label: "System font" },
      { value: installedFontValue("Noto Sans SC"), label: "Noto Sans SC" },
    ]);
  });

  it.each([
    [installedFontValue("Fira Code"), "Fira Code"],
    ["Inter, sans-serif", "Inter"],
  ])("puts a stored font %j that is not offered first, labelled %j", (stored, label) => {
    const options = fontOptions(["Noto Sans SC"], stored, "系统字体");
    expect(options[0]).toEqual({ value: stored, label });
    expect(options).toHaveLength(4);
  });
});
