import type { Locator, Page } from "playwright-core";

/** The sidebar entry of a category, by id. */
export function categoryEntry(page: Page, categoryId: string): Locator {
  return page.locator(`[data-category-id="${categoryId}"]`);
}

export function uncategorizedEntry(page: Page): Locator {
  return page.locator('[data-entry="uncategorized"]');
}

export function projectCard(page: Page, projectId: string): Locator {
  return page.locator(`[data-project-id="${projectId}"]`);
}

/** Titles of the shown projects, in order. */
export function shownTitles(page: Page): Promise<string[]> {
  return page.locator("[data-project-id] h3").allInnerTexts();
}

export async function boardTitle(page: Page): Promise<string> {
  return page.getByTestId("board-title").innerText();
}

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/**
 * Presses on `source`, moves past the activation distance and then onto `target` in small steps,
 * as a hand would; `release` false leaves the pointer held.
 */
export async function drag(page: Page, source: Locator, target: Locator, release = true): Promise<void> {
  await source.scrollIntoViewIfNeeded();
  const start = await centre(source);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 4, start.y + 8, { steps: 4 });
  const to = await centre(target);
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.waitForTimeout(120);
  await page.mouse.move(to.x + 1, to.y + 1, { steps: 2 });
  if (release) {
    await page.mouse.up();
    // Let the drop animation finish before the next look at the board.
    await page.waitForTimeout(400);
  }
}

export async function openCategoryMenu(page: Page, categoryId: string): Promise<void> {
  await categoryEntry(page, categoryId).click({ button: "right" });
  await page.getByTestId("board-context-menu").waitFor();
}

/** Right-clicks the navigation list below its entries. */
export async function openBlankMenu(page: Page): Promise<void> {
  const list = page.getByTestId("category-list");
  const box = (await list.boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height - 10, { button: "right" });
  await page.getByTestId("board-context-menu").waitFor();
}
