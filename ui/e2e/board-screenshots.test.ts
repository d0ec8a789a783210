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

describe("board screenshots", () => {
  it.each(scenes)("%s", async (name, overrides, view) => {
    const session = await harness.open({ shell: { config: boardDocument(overrides) } });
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
});
