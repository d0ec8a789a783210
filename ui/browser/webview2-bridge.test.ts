import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness } from "./support/app";
import { openCategoryMenu } from "./support/board";

// The Windows window's bridge script (src/lib/shell/bridge: the shared part and WebView2's
// transport, composed as cmake/BridgeScripts.cmake does) running in the real page, against a
// stand-in for `window.chrome.webview` with WebView2's semantics: postMessage takes a string and
// answers nothing, everything the native side sends arrives later as a "message" event whose
// data is the parsed JSON. The fake shell plays the native side's commands.

const bridgeFolder = new URL("../../src/lib/shell/bridge/", import.meta.url);
const bridgePart = (name: string) => readFileSync(new URL(name, bridgeFolder), "utf8");
const webview2Bridge = `(() => {\n${bridgePart("shared.js")}\n${bridgePart("webview2.js")}\n})();\n`;

interface StandIn {
  received: Record<string, unknown>[];
  emit(name: string, payload: unknown): void;
}

declare global {
  interface Window {
    chrome?: unknown;
    __WEBVIEW2_STAND_IN__?: StandIn;
  }
}

// Runs in the page, after the fake shell and before the bridge: takes the fake shell away from
// the page and answers the bridge's messages with it, the way the native window does.
function installWebView2StandIn() {
  const host = window.__VELTO__!;
  delete (window as { __VELTO__?: unknown }).__VELTO__;
  const target = new EventTarget();
  const received: Record<string, unknown>[] = [];
  // WebView2 delivers what the host posts on a later task, as a parsed copy.
  const post = (data: unknown) =>
    setTimeout(() => target.dispatchEvent(new MessageEvent("message", { data: JSON.parse(JSON.stringify(data)) })), 0);
  const reply = (id: unknown, answer: Promise<unknown>) =>
    answer.then(
      (result) => post({ id, result: result ?? null }),
      (error) => post({ id, error: String(error) }),
    );
  type Message = Record<string, any>;
  const operations: Record<string, (message: Message) => Promise<unknown>> = {
    invoke: (message) => host.invoke(message.command, message.args),
    version: () => host.getVersion(),
    windowBackground: (message) => host.setWindowBackgroundColor(message.color),
    webviewBackground: (message) => host.setWebviewBackgroundColor(message.color),
    openDialog: (message) => host.openDialog(message.options),
    saveDialog: (message) => host.saveDialog(message.options),
    openUrl: (message) => host.openUrl(message.url),
    reveal: (message) => host.revealItemInDir(message.path),
  };
  const webview = {
    postMessage(text: unknown) {
      // The native side reads the message with TryGetWebMessageAsString: it must be a string.
      if (typeof text !== "string") throw new TypeError("the window reads only string messages");
      const message = JSON.parse(text) as Message;
      received.push(message);
      if (message.command === "answered_after_reload") {
        // The first such request is never answered in its document; the native side answers it
        // only after the page has reloaded, just before it answers the new page's own request.
        const stale = sessionStorage.getItem("stale-request");
        if (stale === null) {
          sessionStorage.setItem("stale-request", JSON.stringify(message.id));
          return;
        }
        post({ id: JSON.parse(stale), result: "for the page before the reload" });
        setTimeout(() => post({ id: message.id, result: "for this page" }), 50);
        return;
      }
      const operation = operations[message.op];
      reply(message.id, operation ? operation(message) : Promise.reject(`未知的窗口操作: ${message.op}`));
    },
    postMessageWithAdditionalObjects(text: string, files: FileList) {
      const message: Message = { ...(JSON.parse(text) as Message), files: [...files].map((file) => file.name) };
      received.push(message);
      // The native side answers with the files' absolute paths.
      const paths = [...files].map((file) => `C:\\Users\\Ada\\${file.name}`);
      post({ kind: "drop", name: null, payload: { type: "drop", paths, position: message.position } });
    },
    addEventListener: (type: string, listener: EventListener) => target.addEventListener(type, listener),
    removeEventListener: (type: string, listener: EventListener) => target.removeEventListener(type, listener),
  };
  (window as { chrome?: unknown }).chrome = { webview };
  window.__WEBVIEW2_STAND_IN__ = { received, emit: (name, payload) => post({ kind: "event", name, payload }) };
}

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

function storedDocument(projects: { id: string; title: string }[]) {
  return {
    projects: projects.map((project) => ({
      ...project,
      path: `C:\\code\\${project.id}`,
      categoryId: "work",
      presets: [],
      defaultPresetId: "",
    })),
    categories: [
      { id: "category-1", name: "分类 1" },
      { id: "work", name: "Work" },
    ],
    editors: [],
    defaultEditorId: null,
    terminals: [{ id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" }],
    defaultTerminalId: "cmd",
    terminal: { kind: "cmd", command: "cmd.exe" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
  };
}

function openWithBridge(
  failures: Record<string, string> = {},
  startUp?: (register: () => Promise<void>, navigate: () => Promise<void>) => Promise<void>,
) {
  return harness.open({
    shell: { config: storedDocument([{ id: "p1", title: "Website" }]), failures },
    initScripts: [`(${installWebView2StandIn.toString()})();`, webview2Bridge],
    startUp,
  });
}

const received = (page: Page) => page.evaluate(() => window.__WEBVIEW2_STAND_IN__!.received);

// WebView2 registers the bridge script asynchronously, and only documents created after the
// registration has completed run it. The stand-in completes it late.
const registeredLate = (register: () => Promise<void>) =>
  new Promise<void>((resolve, reject) => setTimeout(() => register().then(resolve, reject), 400));

describe("the Windows window's start-up", () => {
  it("navigates once the bridge is registered, so the first document has it before the page runs", async () => {
    // The window's order: the page is navigated to from the registration's completion.
    const { page, context } = await openWithBridge({}, async (register, navigate) => {
      await registeredLate(register);
      await navigate();
    });
    await page.getByText("Website", { exact: true }).waitFor();
    const messages = await received(page);
    expect(messages[0]).toMatchObject({ op: "invoke", command: "load_config_with_revision" });
    await context.close();
  });

  it("leaves a page navigated to before the registration completed without the bridge", async () => {
    // What navigating at once gave: the page runs as in a plain browser and no command reaches
    // the window.
    let registration: Promise<void> = Promise.resolve();
    const { page, context } = await openWithBridge({}, async (register, navigate) => {
      registration = registeredLate(register);
      await navigate();
    });
    await registration;
    expect(await page.evaluate(() => [typeof window.__VELTO__, typeof window.__WEBVIEW2_STAND_IN__])).toEqual([
      "undefined",
      "undefined",
    ]);
    expect(await page.getByText("Website", { exact: true }).count()).toBe(0);
    await context.close();
  });
});

describe("the Windows window's bridge", () => {
  it("loads the board and saves a change through WebView2's messages", async () => {
    const { page, context, fake } = await openWithBridge();
    await page.getByText("Website", { exact: true }).waitFor();
    await openCategoryMenu(page, "work");
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Delete" }).click();
    await page.getByText("Configuration saved").waitFor();

    const state = await fake();
    expect((state.config as { categories: { id: string }[] }).categories.map((category) => category.id)).toEqual([
      "category-1",
    ]);
    const messages = await received(page);
    expect(messages.some((message) => message.command === "load_config_with_revision")).toBe(true);
    expect(messages.some((message) => String(message.command).startsWith("save_config"))).toBe(true);
    // Every request has its own id, which the reply carries back.
    const ids = messages.map((message) => message.id);
    expect(ids.every((id) => typeof id === "string")).toBe(true);
    expect(new Set(ids).size).toBe(ids.length);
    await context.close();
  });

  it("rejects with the native side's error text exactly", async () => {
    const failure = "无法导出配置: 拒绝访问。 (os error 5)";
    const { page, context } = await openWithBridge({ export_config: failure });
    await page.getByText("Website", { exact: true }).waitFor();
    const outcomes = await page.evaluate(async () => {
      const settle = (promise: Promise<unknown>) =>
        promise.then(
          (value) => ({ resolved: value }),
          (error: unknown) => ({ rejected: error }),
        );
      return Promise.all([
        settle(window.__VELTO__!.invoke("export_config", { path: "C:\\x.json" })),
        settle(window.__VELTO__!.getVersion()),
        settle(window.__VELTO__!.openUrl("https://example.com/")),
      ]);
    });
    expect(outcomes).toEqual([{ rejected: failure }, { resolved: "1.0.1" }, { resolved: undefined }]);
    await context.close();
  });

  it("hands the native side's events to the page, which reloads the document", async () => {
    const { page, context } = await openWithBridge();
    await page.getByText("Website", { exact: true }).waitFor();
    await page.evaluate((document) => {
      window.__VELTO_FAKE__!.config = document;
      window.__WEBVIEW2_STAND_IN__!.emit("velto-config-updated", null);
    }, storedDocument([{ id: "p1", title: "Website" }, { id: "p2", title: "Added by an agent" }]));
    await page.getByText("Added by an agent", { exact: true }).waitFor();
    await context.close();
  });

  it("never settles a request of a reloaded page with a reply meant for the page before", async () => {
    const { page, context } = await openWithBridge();
    await page.getByText("Website", { exact: true }).waitFor();
    await page.evaluate(() => void window.__VELTO__!.invoke("answered_after_reload"));
    await page.reload();
    await page.getByText("Website", { exact: true }).waitFor();
    const answer = await page.evaluate(() => window.__VELTO__!.invoke("answered_after_reload"));
    expect(answer).toBe("for this page");
    await context.close();
  });

  it("reports a drag of files from outside and hands the drop's paths to the page", async () => {
    const { page, context } = await openWithBridge();
    await page.getByText("Website", { exact: true }).waitFor();
    const outcome = await page.evaluate(async () => {
      const events: unknown[] = [];
      window.__VELTO__!.onFileDrop((event) => events.push(event));
      const transfer = new DataTransfer();
      transfer.items.add(new File(["x"], "site"));
      transfer.items.add(new File(["y"], "项目 二"));
      const board = document.querySelector("#root")!;
      const drag = (type: string, target: Element, x: number) => {
        const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer, clientX: x, clientY: 20 });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      };
      drag("dragenter", board, 10);
      // Crossing into a child element is no leave.
      drag("dragenter", board.firstElementChild!, 11);
      drag("dragleave", board, 11);
      const overPrevented = drag("dragover", board, 12);
      const dropPrevented = drag("drop", board, 13);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { events, overPrevented, dropPrevented };
    });
    expect(outcome.overPrevented).toBe(true);
    expect(outcome.dropPrevented).toBe(true);
    expect(outcome.events).toEqual([
      { type: "enter", paths: [], position: { x: 10, y: 20 } },
      { type: "over", position: { x: 12, y: 20 } },
      { type: "drop", paths: ["C:\\Users\\Ada\\site", "C:\\Users\\Ada\\项目 二"], position: { x: 13, y: 20 } },
    ]);
    const drops = (await received(page)).filter((message) => message.op === "drop");
    expect(drops).toEqual([{ op: "drop", position: { x: 13, y: 20 }, files: ["site", "项目 二"] }]);
    await context.close();
  });
});
