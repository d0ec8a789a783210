import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { AppHarness, toasts, type AppSession, type OpenOptions } from "./support/app";
import { projectCard } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// What a card's launch button, editor button, menu items and a list row's path button do, on the
// fake desktop shell and in an ordinary browser.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

// p1 "Website" (/Users/ada/code/website, https://example.com) runs "./start.sh" by default and
// "npm test" from its chevron; p2 names its own editor, which was removed from the settings.
function actionDocument(projectChanges: Record<string, object> = {}) {
  const document = boardDocument({
    editors: [
      { id: "code", name: "VS Code", command: "code", args: ["--new-window", "{path}"] },
      { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
    ],
    defaultEditorId: "code",
  });
  const changes: Record<string, object> = { p2: { editorId: "removed" }, ...projectChanges };
  return { ...document, projects: document.projects.map((project) => ({ ...project, ...changes[project.id] })) };
}

async function openActions(options: OpenOptions): Promise<AppSession> {
  const session = await harness.open(options);
  await session.context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await session.page.getByText("Website", { exact: true }).waitFor();
  return session;
}

function launchParts(page: Page, projectId: string): Locator {
  return projectCard(page, projectId).getByTestId("launch-button").getByRole("button");
}

async function chooseFromMenu(page: Page, projectId: string, item: string): Promise<void> {
  await projectCard(page, projectId).getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

async function callsNamed(session: AppSession, name: string): Promise<unknown[]> {
  return (await session.fake()).calls.filter((call) => call.name === name).map((call) => call.args);
}

/** What the page put on the clipboard: through the shell where it handles the clipboard. */
async function copiedText(session: AppSession): Promise<unknown> {
  const shellCopy = (await session.fake()).calls.find((call) => call.name === "shell:writeClipboardText");
  return shellCopy ? shellCopy.args : session.page.evaluate(() => navigator.clipboard.readText());
}

const websitePath = "/Users/ada/code/website";

describe("on the desktop shell", () => {
  it("launches the default preset from the main part and a chosen one from the chevron", async () => {
    const session = await openActions({ shell: { config: actionDocument() } });
    const { page, context } = session;
    await launchParts(page, "p1").first().click();
    await page.getByText("Launched: Start").waitFor();
    await launchParts(page, "p1").nth(1).click();
    await page.getByRole("menuitem", { name: "Test" }).click();
    await page.getByText("Launched: Test").waitFor();
    const terminal = { kind: "system", command: "" };
    expect(await callsNamed(session, "run_in_terminal")).toEqual([
      { terminal, dir: websitePath, command: "./start.sh" },
      { terminal, dir: websitePath, command: "npm test" },
    ]);
    await context.close();
  });

  it("reports a native launch failure with its text", async () => {
    const session = await openActions({
      shell: { config: actionDocument(), failures: { run_in_terminal: "无法启动终端: No such file or directory" } },
    });
    await launchParts(session.page, "p1").first().click();
    await expect.poll(() => toasts(session.page)).toEqual([
      { type: "error", text: "Launch failed: 无法启动终端: No such file or directory" },
    ]);
    await session.context.close();
  });

  it("opens the folder in the default editor, and not at all when the project's editor is gone", async () => {
    const session = await openActions({ shell: { config: actionDocument() } });
    const { page, context } = session;
    await projectCard(page, "p1").getByRole("button", { name: "Open in editor" }).click();
    await page.getByText("Opened: VS Code").waitFor();
    await chooseFromMenu(page, "p2", "Open in editor");
    await page.getByText("No editor configured").waitFor();
    expect(await callsNamed(session, "open_in_editor")).toEqual([
      { command: "code", args: ["--new-window", "{path}"], path: websitePath },
    ]);
    await context.close();
  });

  it("copies the stored path, not the shortened one the card shows", async () => {
    const session = await openActions({ shell: { config: actionDocument() } });
    const { page, context } = session;
    expect(await projectCard(page, "p1").getByText("~/code/website").count()).toBe(1);
    await chooseFromMenu(page, "p1", "Copy project path");
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Copied" }]);
    expect(await copiedText(session)).toBe(websitePath);
    await context.close();
  });

  it("reveals the folder from the menu and from a list row's path button, silently", async () => {
    const session = await openActions({ shell: { config: actionDocument() } });
    const { page, context } = session;
    await chooseFromMenu(page, "p1", "Reveal in folder");
    await page.getByRole("button", { name: "List view" }).click();
    await projectCard(page, "p2").getByTitle("/home/ada/work/payments-api").click();
    await expect
      .poll(() => callsNamed(session, "shell:revealItemInDir"))
      .toEqual([websitePath, "/home/ada/work/payments-api"]);
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });

  it.each([
    ["opens the address silently", "https://example.com", {}, ["https://example.com"], []],
    ["does nothing for an address of blanks", "   ", {}, [], []],
    [
      "reports an address the opener refuses",
      "https://example.com",
      { "shell:openUrl": "no handler for https" },
      ["https://example.com"],
      [{ type: "error", text: "Failed to open URL: no handler for https" }],
    ],
  ])("%s", async (_case, url, failures, opened, shown) => {
    const session = await openActions({ shell: { config: actionDocument({ p1: { url } }), failures } });
    const { page, context } = session;
    await chooseFromMenu(page, "p1", "Open URL");
    // The opener answers on a later task; give a call that should not happen the time to show.
    await page.waitForTimeout(200);
    await expect.poll(() => callsNamed(session, "shell:openUrl")).toEqual(opened);
    await expect.poll(() => toasts(page)).toEqual(shown);
    await context.close();
  });
});

describe("in an ordinary browser", () => {
  it.each([
    [
      "launching",
      (page: Page) => launchParts(page, "p1").first().click(),
      "Launch failed: Error: 启动项目需要在桌面应用中使用",
    ],
    [
      "opening in an editor",
      (page: Page) => projectCard(page, "p1").getByRole("button", { name: "Open in editor" }).click(),
      "Open failed: Error: 打开编辑器需要在桌面应用中使用",
    ],
    [
      "revealing the folder",
      (page: Page) => chooseFromMenu(page, "p1", "Reveal in folder"),
      "Failed to open path: Error: The Velto desktop shell is not available",
    ],
    [
      "opening the address",
      (page: Page) => chooseFromMenu(page, "p1", "Open URL"),
      "Failed to open URL: Error: The Velto desktop shell is not available",
    ],
  ])("reports %s as needing the desktop app", async (_case, press, text) => {
    const { page, context } = await openActions({ storage: JSON.stringify(actionDocument()) });
    await press(page);
    await expect.poll(() => toasts(page)).toEqual([{ type: "error", text }]);
    await context.close();
  });

  it("still copies the path", async () => {
    const { page, context } = await openActions({ storage: JSON.stringify(actionDocument()) });
    await chooseFromMenu(page, "p1", "Copy project path");
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Copied" }]);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(websitePath);
    await context.close();
  });
});
