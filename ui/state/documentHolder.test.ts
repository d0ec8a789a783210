import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShellControl } from "../shell/fake";
import { markProjectOpened } from "./commands";
import { createDocumentHolder, type DocumentHolder, type HeldDocument } from "./documentHolder";
import { normalizeConfig } from "./normalize";
import type { AppConfig } from "./types";

// The holder inside the desktop shell, on the fake shell: the fake's revision is its document's
// text, and a save with a revision merges into the fake file record by record as the native
// store does. Where the document sent and the revision sent do not belong together, an agent's
// change saved meanwhile is lost.

function card(id: string, title: string) {
  return { id, title, description: "", path: `/code/${id}`, url: "", icon: "globe", iconColor: "blue", presets: [], defaultPresetId: "" };
}

function storedDocument(cards: ReturnType<typeof card>[]) {
  return {
    projects: cards,
    categories: [{ id: "work", name: "Work" }],
    editors: [],
    terminals: [{ id: "system", name: "系统默认终端", kind: "system", command: "" }],
    defaultTerminalId: "system",
    terminal: { kind: "system", command: "" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
  };
}

type StoredCards = { projects: { id: string; title: string; lastOpenedAt?: number }[] };

describe("document holder inside the desktop shell", () => {
  let fake: FakeShellControl;
  let holder: DocumentHolder;
  let shown: HeldDocument[];

  beforeEach(async () => {
    (globalThis as { window?: unknown }).window = {};
    fake = installFakeShell({ config: storedDocument([card("site", "Website"), card("blog", "Blog")]) });
    shown = [];
    holder = createDocumentHolder({ config: normalizeConfig({}), revision: null }, (held) => shown.push(held));
    await holder.load();
  });
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  const titles = (config: unknown) => (config as StoredCards).projects.map((project) => project.title);
  const savedRevisions = () =>
    fake.calls.filter((call) => call.name === "save_config").map((call) => (call.args as { revision?: string }).revision);
  /** An agent's tool writes the file; the page has not heard of it yet. */
  const agentRenames = (id: string, title: string) => {
    (fake.config as StoredCards).projects.find((project) => project.id === id)!.title = title;
  };
  const renamed = (config: AppConfig, id: string, title: string): AppConfig => ({
    ...config,
    projects: config.projects.map((project) => (project.id === id ? { ...project, title } : project)),
  });

  it("holds the loaded document normalised, with the file's revision", () => {
    expect(holder.current().revision).toBe(fake.revision());
    expect(holder.current().config).toEqual(normalizeConfig(fake.config));
    expect(shown).toEqual([holder.current()]);
  });

  it("saves a change to the held document with its revision, keeping a change an agent saved meanwhile", async () => {
    const loaded = holder.current();
    agentRenames("blog", "Blog (agent)");
    await holder.save(renamed(loaded.config, "site", "Site"), loaded);
    expect(savedRevisions()).toEqual([loaded.revision]);
    expect(titles(fake.config)).toEqual(["Site", "Blog (agent)"]);
  });

  it("saves a dialog's copy with the revision it opened with, not the one of a later reload", async () => {
    const opening = holder.current();
    agentRenames("blog", "Blog (agent)");
    await holder.load();
    agentRenames("blog", "Blog (agent, again)");
    await holder.save(renamed(opening.config, "site", "Site"), opening);
    expect(savedRevisions()).toEqual([opening.revision]);
    expect(titles(fake.config)).toEqual(["Site", "Blog (agent, again)"]);
  });

  it("shows the document as the save wrote it, normalised, and merges the next save against its revision", async () => {
    const loaded = holder.current();
    agentRenames("blog", "Blog (agent)");
    await holder.save(renamed(loaded.config, "site", "Site"), loaded);
    const written = holder.current();
    expect(written.config).toEqual(normalizeConfig(fake.config));
    expect(titles(written.config)).toEqual(["Site", "Blog (agent)"]);
    expect(written.revision).toBe(fake.revision());

    await holder.save(renamed(written.config, "site", "Site 2"), written);
    expect(savedRevisions()).toEqual([loaded.revision, written.revision]);
    expect(titles(fake.config)).toEqual(["Site 2", "Blog (agent)"]);
  });

  it("holds a launch stamp at the same revision, and a copy made before the launch keeps it when saved", async () => {
    const opening = holder.current();
    const lastOpenedAt = await markProjectOpened("site");
    holder.stamp("site", lastOpenedAt);
    expect(holder.current().revision).toBe(opening.revision);
    expect(holder.current().config.projects[0]!.lastOpenedAt).toBe(lastOpenedAt);

    await holder.save(renamed(opening.config, "blog", "Journal"), opening);
    expect(holder.current().config.projects.map((project) => project.lastOpenedAt)).toEqual([lastOpenedAt, undefined]);
  });

  it.each([
    ["load", () => holder.load(), "load_config_with_revision"],
    ["save", () => holder.save(renamed(holder.current().config, "site", "Site"), holder.current()), "save_config"],
  ])("holds nothing new when a %s fails", async (_case, run, command) => {
    const before = holder.current();
    agentRenames("blog", "Blog (agent)");
    fake.failures[command] = "锁文件被占用 (the lock file is held)";
    await expect(run()).rejects.toBe("锁文件被占用 (the lock file is held)");
    expect(holder.current()).toBe(before);
    expect(titles(fake.config)).toEqual(["Website", "Blog (agent)"]);
  });
});
