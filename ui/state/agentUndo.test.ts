import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toasterListening, type ToastKind, type ToastOptions } from "../components/toast";
import { translate } from "../i18n/translate";
import { createAgentUndo, extendRun, readAgentChange, type AgentUndoHost } from "./agentUndo";
import { defaultConfig } from "./defaults";
import { normalizeConfig } from "./normalize";
import type { AppConfig } from "./types";

function documentWith(titles: string[]): AppConfig {
  const config = normalizeConfig(defaultConfig());
  config.appearance.language = "en-US";
  config.projects = titles.map((title) => ({
    id: title,
    title,
    description: "",
    path: `/code/${title}`,
    url: "",
    icon: "",
    iconColor: "",
    presets: [],
    defaultPresetId: "",
  }));
  return config;
}

describe("readAgentChange", () => {
  it.each([
    ["a tool and a revision", { tool: "delete_project", revision: "r2" }, { tool: "delete_project", revision: "r2" }],
    ["no payload", null, null],
    ["a text", "delete_project", null],
    ["a list", ["delete_project", "r2"], null],
    ["no revision", { tool: "delete_project" }, null],
    ["a tool that is not a text", { tool: 7, revision: "r2" }, null],
  ])("%s", (_case, payload, expected) => {
    expect(readAgentChange(payload)).toEqual(expected);
  });
});

describe("extendRun", () => {
  const before = documentWith(["site"]);
  const later = documentWith([]);

  it.each([
    ["starts at the held document", null, { undoPoint: before, revision: "r2", tools: ["add_project"] }],
    [
      "keeps the first undo point and lists a new tool after the others",
      { undoPoint: before, revision: "r1", tools: ["add_project"] },
      { undoPoint: before, revision: "r2", tools: ["add_project", "delete_project"] },
    ],
    [
      "lists a tool used again once",
      { undoPoint: before, revision: "r1", tools: ["delete_project"] },
      { undoPoint: before, revision: "r2", tools: ["delete_project"] },
    ],
  ])("%s", (_case, run, expected) => {
    const tool = expected.tools.at(-1)!;
    expect(extendRun(run, run === null ? before : later, { tool, revision: "r2" })).toEqual(expected);
  });
});

interface ShownToast {
  kind: ToastKind;
  text: string;
  options: ToastOptions;
}

describe("createAgentUndo", () => {
  let shown: ShownToast[];
  let stopListening: () => void;
  let held: AppConfig;
  let loaded: boolean;
  let host: AgentUndoHost & { saveIfUnchanged: ReturnType<typeof vi.fn>; restore: ReturnType<typeof vi.fn> };

  beforeEach(() => {
    shown = [];
    stopListening = toasterListening((kind, text, options) => shown.push({ kind, text, options }));
    held = documentWith(["site", "blog"]);
    loaded = true;
    host = {
      held: () => (loaded ? held : null),
      saveIfUnchanged: vi.fn(async () => true),
      restore: vi.fn(async (config: AppConfig) => {
        held = config;
      }),
      text: (key, params) => translate(held.appearance.language, key, params),
    };
  });
  afterEach(() => stopListening());

  /** What the toasts said, leaving out their options. */
  const said = () => shown.map(({ kind, text }) => `${kind}: ${text}`);
  const agentToast = () => shown.filter((entry) => entry.options.id === "agent-change").at(-1)!;
  /** Presses the agent toast's undo and waits for the toast that tells how it went. */
  const pressUndo = async () => {
    const before = shown.length;
    agentToast().options.action!.onPress();
    await vi.waitFor(() => expect(shown.length).toBe(before + 1));
  };

  it("offers undo for ten seconds and saves the document held before the change", async () => {
    const undo = createAgentUndo(host);
    const before = held;
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    held = documentWith(["blog"]);

    expect(said()).toEqual(["info: An agent changed your projects: delete_project"]);
    expect(agentToast().options).toMatchObject({ duration: 10_000, action: { label: "Undo" } });
    await pressUndo();
    expect(host.saveIfUnchanged).toHaveBeenCalledWith(before, "r2");
    expect(host.restore).toHaveBeenCalledWith(before);
    expect(said().at(-1)).toBe("success: Configuration saved");
  });

  it.each([
    ["the file changed since", async () => false, "error: Can't undo: the configuration changed again"],
    [
      "the save fails",
      async () => Promise.reject("写入配置文件失败: disk full"),
      "error: Save failed: 写入配置文件失败: disk full",
    ],
  ])("changes nothing when %s", async (_case, answer, toastText) => {
    const undo = createAgentUndo(host);
    host.saveIfUnchanged.mockImplementation(answer);
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    await pressUndo();
    expect(host.restore).not.toHaveBeenCalled();
    expect(said().at(-1)).toBe(toastText);
  });

  it("saves once when undo is pressed again while the first press runs", async () => {
    const undo = createAgentUndo(host);
    let finish: (saved: boolean) => void = () => undefined;
    host.saveIfUnchanged.mockImplementation(() => new Promise<boolean>((resolve) => (finish = resolve)));
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    agentToast().options.action!.onPress();
    agentToast().options.action!.onPress();
    finish(true);
    await vi.waitFor(() => expect(said().at(-1)).toBe("success: Configuration saved"));
    expect(host.saveIfUnchanged).toHaveBeenCalledTimes(1);
  });

  it("goes back to before the first change while its toast is shown, and starts anew once it closed", async () => {
    const undo = createAgentUndo(host);
    const first = held;
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    held = documentWith(["blog"]);
    undo.agentChanged({ tool: "add_project", revision: "r3" });
    held = documentWith(["blog", "shop"]);
    undo.agentChanged({ tool: "delete_project", revision: "r4" });
    expect(said().at(-1)).toBe("info: An agent changed your projects: delete_project, add_project");
    expect(new Set(shown.map((entry) => entry.options.id))).toEqual(new Set(["agent-change"]));
    await pressUndo();
    expect(host.saveIfUnchanged).toHaveBeenLastCalledWith(first, "r4");

    agentToast().options.onClose!();
    held = documentWith(["shop"]);
    const second = held;
    undo.agentChanged({ tool: "update_project", revision: "r5" });
    expect(said().at(-1)).toBe("info: An agent changed your projects: update_project");
    agentToast().options.action!.onPress();
    await vi.waitFor(() => expect(host.saveIfUnchanged).toHaveBeenLastCalledWith(second, "r5"));
  });

  it("shows nothing for a malformed payload or while saves are held", () => {
    const undo = createAgentUndo(host);
    undo.agentChanged({ tool: "delete_project" });
    loaded = false;
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    expect(shown).toEqual([]);
  });

  it("speaks the language of the document held when each toast is shown", async () => {
    const undo = createAgentUndo(host);
    held = { ...held, appearance: { ...held.appearance, language: "zh-CN" } };
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    expect(said()).toEqual(["info: 智能体修改了项目：delete_project"]);
    expect(agentToast().options.action!.label).toBe("撤销");
    host.saveIfUnchanged.mockResolvedValue(false);
    await pressUndo();
    expect(said().at(-1)).toBe("error: 无法撤销：配置已再次更改");
  });
});

describe("createAgentUndo after a card was launched", () => {
  let stopListening: () => void;
  let toasts: ToastOptions[];
  beforeEach(() => {
    toasts = [];
    stopListening = toasterListening((_kind, _text, options) => toasts.push(options));
  });
  afterEach(() => stopListening());

  it("goes back past the agent's change and keeps the stamps newer than the undo point", async () => {
    const stamped = (config: AppConfig, stamps: Record<string, number>): AppConfig => ({
      ...config,
      projects: config.projects.map((project) => (project.id in stamps ? { ...project, lastOpenedAt: stamps[project.id] } : project)),
    });
    let held = stamped(documentWith(["site", "blog"]), { site: 5, blog: 7 });
    const saveIfUnchanged = vi.fn(async () => true);
    const undo = createAgentUndo({
      held: () => held,
      saveIfUnchanged,
      restore: async (config) => {
        held = config;
      },
      text: (key, params) => translate("en-US", key, params),
    });
    undo.agentChanged({ tool: "delete_project", revision: "r2" });
    // The agent deleted "blog"; then "site" was launched.
    held = stamped(documentWith(["site"]), { site: 9 });
    toasts[0]!.action!.onPress();
    const expected = stamped(documentWith(["site", "blog"]), { site: 9, blog: 7 });
    await vi.waitFor(() => expect(saveIfUnchanged).toHaveBeenCalledWith(expected, "r2"));
    await vi.waitFor(() => expect(held).toEqual(expected));
  });
});
