import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toasterListening } from "../components/toast";
import type { AppConfig, Project } from "../state/types";
import { createCardActions, pickEditor, pickLaunchPreset, type CardActions } from "./cardActions";

// The native side as the page reaches it: every call is recorded and answers null (a stamp for
// mark_project_opened), or rejects with what `failures` holds under its name.
const native = vi.hoisted(() => {
  const state = {
    desktop: true,
    calls: [] as [string, unknown][],
    failures: new Map<string, unknown>(),
    answer(name: string, args: unknown): Promise<unknown> {
      state.calls.push([name, args]);
      if (state.failures.has(name)) return Promise.reject(state.failures.get(name));
      return Promise.resolve(name === "mark_project_opened" ? { lastOpenedAt: 1765870000000 } : null);
    },
  };
  return state;
});

vi.mock("../shell", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../shell")>()),
  isDesktopApp: () => native.desktop,
  invoke: (command: string, args: unknown) => native.answer(command, args),
  openUrl: (url: string) => native.answer("openUrl", url),
  revealItemInDir: (path: string) => native.answer("revealItemInDir", path),
  writeClipboardText: (text: string) => native.answer("writeClipboardText", text),
}));

const shown: string[] = [];
let stopListening: () => void;
beforeEach(() => {
  native.desktop = true;
  native.calls = [];
  native.failures.clear();
  shown.length = 0;
  stopListening = toasterListening((kind, text) => shown.push(`${kind}: ${text}`));
});
afterEach(() => stopListening());

function project(overrides: Partial<Project> = {}): Project {
  return {
    id: "p1",
    title: "Website",
    description: "",
    path: "/Users/ada/code/website",
    url: "https://example.com/",
    icon: "",
    iconColor: "",
    presets: [
      { id: "dev", name: "Dev", command: "  npm run dev  " },
      { id: "test", name: "Test", command: "npm test" },
      { id: "blank", name: "Blank", command: "   " },
    ],
    defaultPresetId: "dev",
    ...overrides,
  };
}

function documentWith(overrides: Partial<AppConfig> = {}): AppConfig {
  return {
    projects: [],
    categories: [],
    editors: [
      { id: "code", name: "VS Code", command: "code", args: ["--new-window", "{path}"] },
      { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
    ],
    defaultEditorId: "code",
    terminals: [{ id: "powershell", name: "PowerShell", kind: "powershell", command: "powershell.exe" }],
    defaultTerminalId: "powershell",
    terminal: { kind: "powershell", command: "powershell.exe" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
    ...overrides,
  };
}

describe("pickLaunchPreset", () => {
  it.each([
    ["the default preset without an id, its command with its outer blanks", {}, undefined, "  npm run dev  "],
    ["the preset of a given id", {}, "test", "npm test"],
    ["nothing for an id no preset has", {}, "gone", undefined],
    ["nothing for a given preset with a blank command", {}, "blank", undefined],
    ["nothing when the default preset is missing", { defaultPresetId: "gone" }, undefined, undefined],
    ["nothing when the default preset's command is blank", { defaultPresetId: "blank" }, undefined, undefined],
  ])("picks %s", (_case, overrides: Partial<Project>, presetId, command) => {
    expect(pickLaunchPreset(project(overrides), presetId)?.command).toBe(command);
  });
});

describe("pickEditor", () => {
  it.each([
    ["the project's own editor", { editorId: "zed" }, {}, "zed"],
    ["no editor when the project's editor was removed, even with a default", { editorId: "removed" }, {}, undefined],
    ["the default editor when the project names none", {}, {}, "code"],
    ["the default editor for an empty editor id", { editorId: "" }, {}, "code"],
    ["the default editor for a null editor id", { editorId: null }, {}, "code"],
    ["no editor when neither id is set", {}, { defaultEditorId: null }, undefined],
    ["no editor when the default was removed", {}, { defaultEditorId: "removed" }, undefined],
  ])("picks %s", (_case, projectOverrides: Partial<Project>, documentOverrides: Partial<AppConfig>, editorId) => {
    expect(pickEditor(documentWith(documentOverrides), project(projectOverrides))?.id).toBe(editorId);
  });
});

interface ActionCase {
  run(actions: CardActions): Promise<void>;
  language?: string;
  desktop?: boolean;
  failures?: [string, unknown][];
  project?: Partial<Project>;
  calls: [string, unknown][];
  toasts: string[];
}

const terminal = { kind: "powershell", command: "powershell.exe" };
const stampCall: [string, unknown] = ["mark_project_opened", { projectId: "p1" }];
const dir = "/Users/ada/code/website";

const actionCases: Record<string, ActionCase> = {
  "launches the default preset as stored": {
    run: (actions) => actions.runLaunchPreset(project()),
    calls: [["run_in_terminal", { terminal, dir, command: "  npm run dev  " }], stampCall],
    toasts: ["success: Launched: Dev"],
  },
  "launches a chosen preset, in Chinese": {
    run: (actions) => actions.runLaunchPreset(project(), "test"),
    language: "zh-CN",
    calls: [["run_in_terminal", { terminal, dir, command: "npm test" }], stampCall],
    toasts: ["success: 已启动: Test"],
  },
  "reports a blank command without launching": {
    run: (actions) => actions.runLaunchPreset(project({ defaultPresetId: "blank" })),
    calls: [],
    toasts: ["error: Launch command is empty"],
  },
  "shows a native launch failure unchanged": {
    run: (actions) => actions.runLaunchPreset(project()),
    failures: [["run_in_terminal", "无法启动终端: program not found"]],
    calls: [["run_in_terminal", { terminal, dir, command: "  npm run dev  " }]],
    toasts: ["error: Launch failed: 无法启动终端: program not found"],
  },
  "reports a launch outside the desktop shell as a page error": {
    run: (actions) => actions.runLaunchPreset(project()),
    desktop: false,
    calls: [],
    toasts: ["error: Launch failed: Error: 启动项目需要在桌面应用中使用"],
  },
  "reports a launch outside the desktop shell in Chinese": {
    run: (actions) => actions.runLaunchPreset(project()),
    language: "zh-CN",
    desktop: false,
    calls: [],
    toasts: ["error: 启动失败: Error: 启动项目需要在桌面应用中使用"],
  },
  "opens the folder in the picked editor": {
    run: (actions) => actions.openProjectInEditor(project({ editorId: "zed" })),
    calls: [["open_in_editor", { command: "zed", args: ["{path}"], path: dir }], stampCall],
    toasts: ["success: Opened: Zed"],
  },
  "reports a removed editor without opening anything": {
    run: (actions) => actions.openProjectInEditor(project({ editorId: "removed" })),
    calls: [],
    toasts: ["error: No editor configured"],
  },
  "shows a native editor failure unchanged": {
    run: (actions) => actions.openProjectInEditor(project()),
    failures: [["open_in_editor", "无法启动编辑器: program not found"]],
    calls: [["open_in_editor", { command: "code", args: ["--new-window", "{path}"], path: dir }]],
    toasts: ["error: Open failed: 无法启动编辑器: program not found"],
  },
  "reports opening in an editor outside the desktop shell as a page error": {
    run: (actions) => actions.openProjectInEditor(project()),
    desktop: false,
    calls: [],
    toasts: ["error: Open failed: Error: 打开编辑器需要在桌面应用中使用"],
  },
  "opens the address as stored, silently": {
    run: (actions) => actions.openProjectUrl(project({ url: " https://example.com/ " })),
    calls: [["openUrl", " https://example.com/ "]],
    toasts: [],
  },
  "does nothing for an address of blanks": {
    run: (actions) => actions.openProjectUrl(project({ url: "   " })),
    calls: [],
    toasts: [],
  },
  "reports an address the opener refuses": {
    run: (actions) => actions.openProjectUrl(project()),
    failures: [["openUrl", "no handler for https"]],
    calls: [["openUrl", "https://example.com/"]],
    toasts: ["error: Failed to open URL: no handler for https"],
  },
  "reveals the folder silently": {
    run: (actions) => actions.revealProjectFolder(project()),
    calls: [["revealItemInDir", dir]],
    toasts: [],
  },
  "reports a folder the opener cannot reveal, a page error with its kind": {
    run: (actions) => actions.revealProjectFolder(project()),
    failures: [["revealItemInDir", new Error("The Velto desktop shell is not available")]],
    calls: [["revealItemInDir", dir]],
    toasts: ["error: Failed to open path: Error: The Velto desktop shell is not available"],
  },
  "copies the stored path, also outside the desktop shell": {
    run: (actions) => actions.copyProjectPathToClipboard(project()),
    desktop: false,
    calls: [["writeClipboardText", dir]],
    toasts: ["success: Copied"],
  },
  "reports a clipboard that refuses the text": {
    run: (actions) => actions.copyProjectPathToClipboard(project()),
    language: "zh-CN",
    failures: [["writeClipboardText", new TypeError("Document is not focused.")]],
    calls: [["writeClipboardText", dir]],
    toasts: ["error: 复制失败: TypeError: Document is not focused."],
  },
};

describe("card actions", () => {
  it.each(Object.entries(actionCases))("%s", async (_case, action) => {
    const { run, language = "en-US", desktop = true, failures = [], calls, toasts } = action;
    native.desktop = desktop;
    for (const [name, failure] of failures) native.failures.set(name, failure);
    const document = documentWith({ appearance: { ...documentWith().appearance, language } });
    await run(createCardActions(() => document));
    expect(native.calls).toEqual(calls);
    expect(shown).toEqual(toasts);
  });

  it("reads the document when each action runs, not when the actions were made", async () => {
    let document = documentWith();
    const actions = createCardActions(() => document);
    document = documentWith({
      defaultEditorId: "zed",
      terminal: { kind: "cmd", command: "cmd.exe" },
      appearance: { ...document.appearance, language: "zh-CN" },
    });
    await actions.runLaunchPreset(project());
    await actions.openProjectInEditor(project());
    expect(native.calls).toEqual([
      ["run_in_terminal", { terminal: { kind: "cmd", command: "cmd.exe" }, dir, command: "  npm run dev  " }],
      stampCall,
      ["open_in_editor", { command: "zed", args: ["{path}"], path: dir }],
      stampCall,
    ]);
    expect(shown).toEqual(["success: 已启动: Dev", "success: 已打开: Zed"]);
  });

  it("hands each stamp of a launch or an editor opened to the holder, and none for a failure", async () => {
    const stamps: [string, number][] = [];
    const actions = createCardActions(() => documentWith(), (projectId, at) => stamps.push([projectId, at]));
    await actions.runLaunchPreset(project());
    await actions.openProjectInEditor(project({ id: "p2" }));
    native.failures.set("run_in_terminal", "无法启动终端: program not found");
    await actions.runLaunchPreset(project({ id: "p3" }));
    expect(stamps).toEqual([
      ["p1", 1765870000000],
      ["p2", 1765870000000],
    ]);
  });

  it("keeps a launch's success when its stamp fails, and logs the stamp's failure", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    native.failures.set("mark_project_opened", "未找到项目: p1");
    const stamps: unknown[] = [];
    await createCardActions(() => documentWith(), (...stamp) => stamps.push(stamp)).runLaunchPreset(project());
    expect(shown).toEqual(["success: Launched: Dev"]);
    expect(stamps).toEqual([]);
    expect(logged).toHaveBeenCalledWith("mark_project_opened p1: 未找到项目: p1");
    logged.mockRestore();
  });

  it("writes to the clipboard within the press itself, before anything is awaited", () => {
    const copying = createCardActions(() => documentWith()).copyProjectPathToClipboard(project());
    expect(native.calls).toEqual([["writeClipboardText", dir]]);
    return copying;
  });
});
