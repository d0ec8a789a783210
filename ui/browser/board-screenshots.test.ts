import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import { AppHarness } from "./support/app";
import { boardDocument } from "./support/boardDocument";

// Pictures of the board for a reviewer, not compared with anything: under build/ui-screenshots
// (or VELTO_SCREENSHOT_DIR).

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const folder = resolve(process.env.VELTO_SCREENSHOT_DIR ?? resolve(import.meta.dirname, "../../build/ui-screenshots"));
mkdirSync(folder, { recursive: true });

const sizes = [
  ["small", { width: 960, height: 580 }],
  ["full", { width: 1400, height: 860 }],
] as const;

const scenes = [
  ["empty-light-zh", { projects: [], appearance: { colorMode: "light", language: "zh-CN", themeColor: "blue" } }, "card"],
  ["cards-light-en", {}, "card"],
  ["list-light-en", {}, "list"],
  ["cards-dark-en", { appearance: { colorMode: "dark", language: "en-US", themeColor: "blue" } }, "card"],
  ["list-dark-zh", { appearance: { colorMode: "dark", language: "zh-CN", themeColor: "violet" } }, "list"],
  ["cards-light-zh", { appearance: { colorMode: "light", language: "zh-CN", themeColor: "green" } }, "card"],
] as const;

// Every project folder exists but that of "Payments API", which shows the missing-folder mark.
const folders = boardDocument().projects.map((project) => project.path).filter((path) => path !== "/home/ada/work/payments-api");

describe("board screenshots", () => {
  it.each(scenes)("%s", async (name, overrides, view) => {
    const session = await harness.open({ shell: { config: boardDocument(overrides), folders } });
    const { page, context } = session;
    for (const [size, viewport] of sizes) {
      await page.setViewportSize(viewport);
      if (view === "list") await page.getByRole("button", { name: /List view|列表视图/ }).click();
      // The icon glyphs come from their own chunk; a picture without them shows nothing useful.
      if (name !== "empty-light-zh") await page.locator('[data-icon="globe"]').first().waitFor();
      await page.waitForTimeout(300);
      await page.screenshot({ path: resolve(folder, `${name}-${size}.png`) });
    }
    await context.close();
  });

  it("dialogs, menus and the scrolled list", async () => {
    const dark = await harness.open({
      shell: { config: boardDocument({ appearance: { colorMode: "dark", language: "en-US", themeColor: "blue" } }) },
    });
    await dark.page.setViewportSize({ width: 960, height: 580 });
    await dark.page.getByRole("button", { name: "MCP info" }).click();
    await dark.page.getByTestId("mcp-config-json").waitFor();
    await dark.page.waitForTimeout(300);
    await dark.page.screenshot({ path: resolve(folder, "mcp-dialog-dark-en-small.png") });
    await dark.context.close();

    const light = await harness.open({
      shell: { config: boardDocument({ appearance: { colorMode: "light", language: "zh-CN", themeColor: "blue" } }) },
    });
    const { page } = light;
    await page.setViewportSize({ width: 960, height: 580 });
    await page.locator('[data-category-id="work"]').click({ button: "right" });
    await page.waitForTimeout(200);
    await page.screenshot({ path: resolve(folder, "category-menu-light-zh-small.png") });
    await page.getByRole("menuitem", { name: "重命名" }).click();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "category-dialog-light-zh-small.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "列表视图" }).click();
    await page.locator('[data-icon="globe"]').first().waitFor();
    await page.getByTestId("board-content").evaluate((node) => node.scrollBy(0, 300));
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "list-scrolled-light-zh-small.png") });
    await light.context.close();
  });
});
