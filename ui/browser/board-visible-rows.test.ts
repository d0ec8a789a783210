import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { AppHarness, type AppSession } from "./support/app";
import { boardTitle, projectCard, shownTitles } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// A board longer than the window: only the cards near the view are in the page, yet search,
// scrolling, focus and dragging work on the whole list.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const projectCount = 60;

function longBoard() {
  return boardDocument({
    projects: Array.from({ length: projectCount }, (_, index) => ({
      id: `p${index + 1}`,
      title: `Project ${index + 1}`,
      description: index === 54 ? "The only one with a needle" : "",
      path: `/home/ada/many/project-${index + 1}`,
      url: "",
      icon: "bot",
      iconColor: "blue",
      presets: [{ id: `s${index + 1}`, name: "Start", command: "./start.sh" }],
      defaultPresetId: `s${index + 1}`,
    })),
  });
}

async function openLongBoard(): Promise<AppSession> {
  // 1280 px wide: three columns of cards.
  const session = await harness.open({ shell: { config: longBoard() } });
  await session.page.getByText("Project 1", { exact: true }).waitFor();
  return session;
}

/** Ids of the cards in the page, in page order. */
function drawnIds(page: Page): Promise<string[]> {
  return page.locator("[data-project-id]").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("data-project-id")!));
}

function content(page: Page): Locator {
  return page.getByTestId("board-content");
}

async function scrollContentTo(page: Page, position: "top" | "bottom") {
  await content(page).evaluate((node, where) => {
    node.scrollTop = where === "top" ? 0 : node.scrollHeight;
  }, position);
}

const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => `p${from + index}`);

describe("a board longer than the window", () => {
  it("draws a run of cards around the view, follows the scrolling and keeps the full scroll length", async () => {
    const { page, context } = await openLongBoard();
    const atTop = await drawnIds(page);
    expect(atTop.length).toBeLessThan(projectCount);
    expect(atTop).toEqual(ids(1, atTop.length));
    expect(await projectCard(page, "p2").getAttribute("aria-setsize")).toBe(String(projectCount));
    expect(await projectCard(page, "p2").getAttribute("aria-posinset")).toBe("2");
    // Twenty rows of cards, not just the drawn ones, make the scroll length.
    const rowStep = await page.evaluate(() => {
      const [first, fourth] = ["p1", "p4"].map((id) => document.querySelector(`[data-project-id="${id}"]`)!.getBoundingClientRect());
      return fourth!.top - first!.top;
    });
    expect(rowStep).toBeGreaterThan(0);
    expect(await content(page).evaluate((node) => node.scrollHeight)).toBeGreaterThan(19 * rowStep);

    await scrollContentTo(page, "bottom");
    await projectCard(page, "p60").waitFor();
    const atBottom = await drawnIds(page);
    expect(atBottom).not.toContain("p1");
    expect(atBottom).toEqual(ids(projectCount - atBottom.length + 1, projectCount));
    // The last card sits where twenty rows end: in the view, not beyond it.
    expect(await projectCard(page, "p60").isVisible()).toBe(true);

    await page.getByRole("button", { name: "List view" }).click();
    await scrollContentTo(page, "top");
    await projectCard(page, "p1").waitFor();
    const rows = await drawnIds(page);
    expect(rows.length).toBeLessThan(projectCount);
    expect(rows).toEqual(ids(1, rows.length));
    await scrollContentTo(page, "bottom");
    await projectCard(page, "p60").waitFor();
    expect(await projectCard(page, "p60").isVisible()).toBe(true);
    await context.close();
  });

  it("searches every project, drawn or not, and starts a shrunken list in view", async () => {
    const { page, context } = await openLongBoard();
    await scrollContentTo(page, "bottom");
    await projectCard(page, "p60").waitFor();
    const search = page.getByRole("searchbox");
    await search.fill("needle");
    expect(await shownTitles(page)).toEqual(["Project 55"]);
    expect(await boardTitle(page)).toBe("All Projects (1)");
    expect(await projectCard(page, "p55").isVisible()).toBe(true);
    await search.fill("project 1");
    expect(await boardTitle(page)).toBe("All Projects (11)");
    expect(await shownTitles(page)).toEqual(["Project 1", ...ids(10, 19).map((id) => `Project ${id.slice(1)}`)]);
    await search.fill("");
    expect(await boardTitle(page)).toBe(`All Projects (${projectCount})`);
    await context.close();
  });

  it("keeps the focused card in the page while the view scrolls away from it", async () => {
    const { page, context } = await openLongBoard();
    const edit = projectCard(page, "p2").getByRole("button", { name: "Edit Project" });
    await edit.focus();
    await scrollContentTo(page, "bottom");
    await projectCard(page, "p60").waitFor();
    expect(await projectCard(page, "p3").count()).toBe(0);
    expect(await projectCard(page, "p2").count()).toBe(1);
    expect(await edit.evaluate((node) => node === document.activeElement)).toBe(true);
    await context.close();
  });

  it.each([
    ["card", "Card view"],
    ["list row", "List view"],
  ])("drags the first %s down past the drawn rows, scrolling as it goes, and drops it in its place", async (_mode, viewButton) => {
    const session = await openLongBoard();
    const { page, context } = session;
    await page.getByRole("button", { name: viewButton }).click();
    const area = (await content(page).boundingBox())!;
    const source = (await projectCard(page, "p1").locator("h3").boundingBox())!;
    await page.mouse.move(source.x + 20, source.y + 5);
    await page.mouse.down();
    await page.mouse.move(source.x + 24, source.y + 15, { steps: 4 });
    const target = projectCard(page, "p33");
    await scrollByDragging(page, area, target);
    // The dragged card stays in the page as the placeholder, far above the view.
    expect(await projectCard(page, "p1").count()).toBe(1);
    for (const steps of [4, 2]) {
      const box = await layoutBox(target);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps });
      await page.waitForTimeout(150);
    }
    await page.mouse.up();
    const expected = [...ids(2, 33), "p1", ...ids(34, projectCount)];
    const storedIds = async () => ((await session.fake()).config as { projects: { id: string }[] }).projects.map((entry) => entry.id);
    await expect.poll(storedIds).toEqual(expected);
    await context.close();
  }, 60_000);
});

/**
 * With a drag held, scrolls the area the way a hand does, by moving the pointer to its lower
 * edge: first until `target` is drawn, then in short nudges (up or down) until it is well in view.
 */
async function scrollByDragging(page: Page, area: { x: number; y: number; width: number; height: number }, target: Locator) {
  const x = area.x + area.width / 2;
  const at = (fraction: number) => area.y + area.height * fraction;
  await page.mouse.move(x, at(0.93), { steps: 8 });
  await expect.poll(() => target.count(), { timeout: 20_000, interval: 25 }).toBe(1);
  await page.mouse.move(x, at(0.5), { steps: 2 });
  for (let nudge = 0; nudge < 60; nudge += 1) {
    const box = await layoutBox(target);
    const centre = box.y + box.height / 2;
    if (centre > at(0.3) && centre < at(0.8)) return;
    await page.mouse.move(x, at(centre >= at(0.8) ? 0.86 : 0.14), { steps: 1 });
    await page.waitForTimeout(50);
    await page.mouse.move(x, at(0.5), { steps: 1 });
  }
  throw new Error("the target never came into view");
}

/**
 * Where a card is laid out in the window, leaving out the shift that makes way for a dragged
 * card: where the board's drop rule looks for it.
 */
function layoutBox(card: Locator): Promise<{ x: number; y: number; width: number; height: number }> {
  return card.evaluate((node: HTMLElement) => {
    const list = (node.offsetParent as HTMLElement).getBoundingClientRect();
    return { x: list.left + node.offsetLeft, y: list.top + node.offsetTop, width: node.offsetWidth, height: node.offsetHeight };
  });
}
