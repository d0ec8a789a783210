import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShellControl } from "../shell/fake";
import { configUpdatedEvent, startFirstLoad } from "./firstLoad";

// The first load is asked for before React starts; an agent's change saved in between must not
// be lost, since the state holder subscribes only once it is mounted.
describe("first load inside the desktop shell", () => {
  let fake: FakeShellControl;
  beforeEach(() => {
    (globalThis as { window?: unknown }).window = {};
    fake = installFakeShell({ config: { projects: [{ id: "p1", title: "One", path: "/one" }] } });
  });
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  it("answers with the stored document", async () => {
    const answer = await startFirstLoad().answer;
    expect(answer).toMatchObject({ ok: true, config: { projects: [{ id: "p1" }] } });
  });

  it("answers a failure with the command's error text instead of rejecting", async () => {
    fake.failures["load_config_with_revision"] = "配置文件解析失败: expected value at line 1 column 2";
    expect(await startFirstLoad().answer).toEqual({ ok: false, error: "配置文件解析失败: expected value at line 1 column 2" });
  });

  it.each([
    ["no change was saved", [], false],
    ["an agent saved a change after the load was asked for", [configUpdatedEvent], true],
    ["only another event arrived", ["velto-other-event"], false],
  ])("reports a missed update when %s", async (_case, events, missed) => {
    const load = startFirstLoad();
    await load.answer;
    for (const event of events) fake.emit(event, null);
    expect(load.takeMissedUpdate()).toBe(missed);
  });

  it("stops watching once asked, leaving later changes to the holder's own subscription", async () => {
    const load = startFirstLoad();
    expect(load.takeMissedUpdate()).toBe(false);
    fake.emit(configUpdatedEvent, null);
    expect(load.takeMissedUpdate()).toBe(false);
  });
});
