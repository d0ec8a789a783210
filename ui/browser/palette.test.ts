import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { AppHarness, toasts, type AppSession } from "./support/app";
import { drag, projectCard, shownTitles } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// The launch palette on the fake desktop shell: opening it, filtering, the keys that act on a
// card, and the recent use that its launches stamp.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

type Language = "zh-CN" | "en-US";

// "Payments API" (p2) was opened last, "Docs" (p6) before it; every other card never.
function paletteDocument(language: Language = "en-US", appearance: object = {}) {
  const document = boardDocument({
    editors: [{ id: "code", name: "VS Code", command: "code", args: ["{path}"] }],
    defaultEditorId: "code",
  });
  const stamps: Record<string, number> = { p2: 1765800000000, p6: 1765700000000 };
  return {
    ...document,
    projects: document.projects.map((project) =>
      project.id in stamps ? { ...project, lastOpenedAt: stamps[project.id] } : project,
    ),
    appearance: { ...document.appearance, language, ...appearance },
  };
}

async function openBoard(language: Language = "en-US", appearance: object = {}): Promise<AppSession> {
  const session = await harness.open({ shell: { config: paletteDocument(language, appearance) } });
  await session.context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await session.page.getByText("Website", { exact: true }).first().waitFor();
  return session;
}

const palette = (page: Page): Locator => page.getByTestId("project-palette");
const field = (page: Page): Locator => palette(page).getByRole("combobox");

async function openPalette(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await field(page).waitFor();
}

/** The titles (or preset names) the palette lists, in order, and the chosen one. */
async function listed(page: Page): Promise<{ rows: string[]; chosen: string | null }> {
  const options = palette(page).getByRole("option");
  const rows = await options.evaluateAll((nodes) => nodes.map((node) => node.querySelector(".font-medium")!.textContent ?? ""));
  const chosen = await palette(page)
    .locator('[role="option"][aria-selected="true"] .font-medium')
    .first()
    .textContent()
    .catch(() => null);
  return { rows, chosen };
}

async function callsNamed(session: AppSession, name: string): Promise<unknown[]> {
  return (await session.fake()).calls.filter((call) => call.name === name).map((call) => call.args);
}

describe("the palette", () => {
  it("opens over the board as a combobox, recently used first, and filters as the user types", async () => {
    const session = await openBoard();
    const { page } = session;
    await openPalette(page);
    await expect.poll(() => field(page).evaluate((node) => node === document.activeElement)).toBe(true);
    const first = await listed(page);
    expect(first.rows.slice(0, 4)).toEqual(["Payments API", "Docs", "Website", "Design System"]);
    expect(first.chosen).toBe("Payments API");
    // The field names the list it controls and the option chosen in it.
    const listId = await field(page).getAttribute("aria-controls");
    expect(await page.locator(`[id="${listId}"]`).getAttribute("role")).toBe("listbox");
    const activeId = await field(page).getAttribute("aria-activedescendant");
    expect(await page.locator(`[id="${activeId}"]`).getAttribute("aria-selected")).toBe("true");

    await field(page).fill("dp");
    await expect.poll(async () => (await listed(page)).rows[0]).toBe("Data Pipeline");
    await page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await listed(page)).chosen).not.toBe("Data Pipeline");
    await page.keyboard.press("ArrowUp");
    expect((await listed(page)).chosen).toBe("Data Pipeline");

    await field(page).fill("zzzz");
    await palette(page).getByText("No matching projects").waitFor();
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });
    await session.context.close();
  });

  it.each<[Language, string, string]>([
    ["en-US", "Launched: Dev server", "Quick launch (Ctrl+K)"],
    ["zh-CN", "已启动: Dev server", "快速启动（Ctrl+K）"],
  ])("in %s: Enter runs the default preset as the card's button does, and stamps the card", async (language, launched, tooltip) => {
    const session = await openBoard(language);
    const { page } = session;
    expect(await page.getByTestId("open-palette").getAttribute("title")).toBe(tooltip);
    await page.getByTestId("open-palette").click();
    await field(page).fill("cli");
    await page.keyboard.press("Enter");
    await page.getByText(launched).waitFor();
    await palette(page).waitFor({ state: "detached" });
    expect(await callsNamed(session, "run_in_terminal")).toEqual([
      { terminal: { kind: "system", command: "" }, dir: "/home/ada/tools/cli", command: "npm run dev" },
    ]);
    expect(await callsNamed(session, "mark_project_opened")).toEqual([{ projectId: "p8" }]);
    // The stamp is held, so the next opening lists the card first.
    await openPalette(page);
    expect((await listed(page)).rows[0]).toBe("CLI Tools");
    await session.context.close();
  });

  it("opens the chosen card in its editor with Ctrl+Enter, and reports a failure as the card does", async () => {
    const session = await harness.open({
      shell: { config: paletteDocument(), failures: { open_in_editor: "无法启动编辑器: program not found" } },
    });
    const { page } = session;
    await page.getByText("Website", { exact: true }).first().waitFor();
    await openPalette(page);
    await field(page).fill("website");
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => toasts(page)).toEqual([{ type: "error", text: "Open failed: 无法启动编辑器: program not found" }]);
    expect(await callsNamed(session, "open_in_editor")).toEqual([{ command: "code", args: ["{path}"], path: "/Users/ada/code/website" }]);
    expect(await callsNamed(session, "mark_project_opened")).toEqual([]);
    await session.context.close();
  });

  it("lists a card's presets with Tab or the right arrow, runs the one chosen, and goes back with Escape", async () => {
    const session = await openBoard("zh-CN");
    const { page } = session;
    await openPalette(page);
    await field(page).fill("website");
    await page.keyboard.press("Tab");
    await expect.poll(async () => (await listed(page)).rows).toEqual(["Start", "Test"]);
    expect(await palette(page).getByRole("listbox").getAttribute("aria-label")).toBe("Website 的启动命令");
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await listed(page)).rows[0]).toBe("Website");
    expect(await field(page).inputValue()).toBe("website");
    // The right arrow moves the caret until it is at the end of the text.
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowRight");
    expect((await listed(page)).rows[0]).toBe("Website");
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowRight");
    await expect.poll(async () => (await listed(page)).rows).toEqual(["Start", "Test"]);
    await page.keyboard.type("tst");
    await expect.poll(async () => (await listed(page)).rows).toEqual(["Test"]);
    await page.keyboard.press("Enter");
    await page.getByText("已启动: Test").waitFor();
    expect(await callsNamed(session, "run_in_terminal")).toEqual([
      { terminal: { kind: "system", command: "" }, dir: "/Users/ada/code/website", command: "npm test" },
    ]);
    await session.context.close();
  });

  it("copies the chosen card's path with Alt+C, and works with the mouse", async () => {
    const session = await openBoard();
    const { page } = session;
    await openPalette(page);
    await field(page).fill("firmware");
    await page.keyboard.press("Alt+c");
    await page.getByText("Copied").waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("/home/ada/hw/firmware");
    await palette(page).waitFor({ state: "detached" });

    await page.getByTestId("open-palette").click();
    await palette(page).getByRole("option").filter({ hasText: "Game Jam" }).getByRole("button").click();
    await expect.poll(async () => (await listed(page)).rows).toEqual(["Start"]);
    await palette(page).getByRole("option").filter({ hasText: "Start" }).click();
    // Game Jam's only preset has no command: the card's own error.
    await page.getByText("Launch command is empty").waitFor();
    await session.context.close();
  });

  it("opens with Ctrl+P and on the window's event, but leaves an open dialog its keys", async () => {
    const session = await openBoard();
    const { page } = session;
    await page.keyboard.press("Control+p");
    await field(page).waitFor();
    await page.keyboard.press("Control+k");
    await palette(page).waitFor({ state: "detached" });

    await page.evaluate(() => window.__VELTO_FAKE__!.emit("velto-open-palette", null));
    await field(page).waitFor();
    // A click beside it closes it, and reaches nothing on the board.
    await page.mouse.click(8, 570);
    await palette(page).waitFor({ state: "detached" });
    expect(await callsNamed(session, "save_config")).toEqual([]);

    await page.getByRole("button", { name: "New project" }).click();
    await page.getByRole("dialog").waitFor();
    await page.keyboard.press("Control+k");
    await page.waitForTimeout(200);
    expect(await palette(page).count()).toBe(0);
    await session.context.close();
  });
});

describe("the board's order", () => {
  it("sorts by recent use when chosen, keeps the choice in the document, and disables dragging with a hint", async () => {
    const session = await openBoard();
    const { page } = session;
    const manual = await shownTitles(page);
    expect(manual.slice(0, 2)).toEqual(["Website", "Payments API"]);
    expect(await page.getByTestId("drag-disabled-hint").count()).toBe(0);

    await page.getByRole("button", { name: "Sort: Manual" }).click();
    await page.getByRole("menuitemcheckbox", { name: "Recently used" }).click();
    await expect.poll(async () => (await shownTitles(page)).slice(0, 3)).toEqual(["Payments API", "Docs", "Website"]);
    await page.getByText("Sorted by recent use: switch to Manual to drag cards").waitFor();
    await expect
      .poll(async () => ((await session.fake()).config as { appearance: Record<string, unknown> }).appearance.projectOrder)
      .toBe("recent");

    // A card launched from its own button moves to the front.
    await projectCard(page, "p5").getByTestId("launch-button").getByRole("button").first().click();
    await expect.poll(async () => (await shownTitles(page))[0]).toBe("Data Pipeline");

    // A drag changes nothing while sorted by use.
    const before = await shownTitles(page);
    await drag(page, projectCard(page, "p1"), projectCard(page, "p5"));
    await page.waitForTimeout(300);
    expect(await shownTitles(page)).toEqual(before);
    expect(await callsNamed(session, "save_config")).toHaveLength(1);

    await page.getByRole("button", { name: "Sort: Recently used" }).click();
    await page.getByRole("menuitemcheckbox", { name: "Manual" }).click();
    await expect.poll(() => shownTitles(page)).toEqual(manual);
    const stored = (await session.fake()).config as { appearance: Record<string, unknown>; projects: { id: string; lastOpenedAt?: number }[] };
    expect(stored.appearance).not.toHaveProperty("projectOrder");
    // The page's save keeps the stamps the native side wrote.
    expect(stored.projects.find((project) => project.id === "p5")?.lastOpenedAt).toBeGreaterThan(1765800000000);
    expect(stored.projects.find((project) => project.id === "p2")?.lastOpenedAt).toBe(1765800000000);
    await session.context.close();
  });

  it("reads the stored order in Chinese too", async () => {
    const session = await openBoard("zh-CN", { projectOrder: "recent" });
    const { page } = session;
    expect((await shownTitles(page)).slice(0, 2)).toEqual(["Payments API", "Docs"]);
    await page.getByText("按最近使用排序时不能拖动，切换到“手动”排序后即可拖动").waitFor();
    expect(await page.getByRole("button", { name: "排序：最近使用" }).count()).toBe(1);
    await session.context.close();
  });
});
