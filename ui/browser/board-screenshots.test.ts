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

// A few cards are repositories: clean, with changes, detached, ahead and behind, a long branch.
const state = (branch: string, changed: number, more: Record<string, unknown> = {}) => ({
  branch, detached: false, changed, changedCapped: false, ahead: null, behind: null, ...more,
});
const repositoryStates = {
  "/Users/ada/code/website": state("main", 0, { ahead: 0, behind: 0 }),
  "/home/ada/work/design-system": state("feature/tokens-for-the-new-colour-scales", 12, { ahead: 3, behind: 1 }),
  "/home/ada/work/mobile": state("9f3c2ab", 1, { detached: true }),
  "/srv/pipelines/nightly": state("main", 1000, { changedCapped: true }),
};
const repositories = [
  { path: "/home/ada/work/payments-api", name: "payments-api", branch: "main" },
  { path: "/home/ada/work/search", name: "search", branch: "develop" },
  { path: "/home/ada/work/libs/parser", name: "parser", branch: null },
  { path: "/home/ada/work/libs/a-very-long-repository-name-for-layout", name: "a-very-long-repository-name-for-layout", branch: "release/2026-12" },
];

describe("board screenshots", () => {
  it.each(scenes)("%s", async (name, overrides, view) => {
    const session = await harness.open({ shell: { config: boardDocument(overrides), folders, repositoryStates } });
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

  it.each([
    ["light", "en-US"],
    ["dark", "zh-CN"],
  ])("the add-from-folder dialog (%s, %s)", async (colorMode, language) => {
    const session = await harness.open({
      shell: {
        config: boardDocument({ appearance: { colorMode, language, themeColor: "blue" } }),
        repositories,
        dialogAnswers: ["/home/ada/work"],
      },
    });
    const { page, context } = session;
    await page.setViewportSize({ width: 960, height: 580 });
    await page.getByRole("button", { name: /Add from folder|从文件夹添加/ }).click();
    await page.getByTestId("discovery-item").first().waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, `discovery-dialog-${colorMode}-${language}-small.png`) });
    await context.close();
  });

  it.each([
    ["light", "en-US", ""],
    ["dark", "zh-CN", ""],
    ["dark", "en-US", "website"],
    ["light", "zh-CN", "website"],
  ])("the launch palette (%s, %s) %s", async (colorMode, language, presetsOf) => {
    const document = boardDocument({ appearance: { colorMode, language, themeColor: "blue", projectOrder: "recent" } });
    const stamps: Record<string, number> = { p2: 1765800000000, p6: 1765700000000, p9: 1765600000000 };
    const projects = document.projects.map((project) => (project.id in stamps ? { ...project, lastOpenedAt: stamps[project.id] } : project));
    const session = await harness.open({ shell: { config: { ...document, projects } } });
    const { page, context } = session;
    await page.setViewportSize({ width: 960, height: 580 });
    await page.locator('[data-icon="globe"]').first().waitFor();
    await page.keyboard.press("Control+k");
    const field = page.getByTestId("project-palette").getByRole("combobox");
    if (presetsOf !== "") {
      await field.fill(presetsOf);
      await page.keyboard.press("Tab");
    }
    await page.waitForTimeout(400);
    const scene = presetsOf === "" ? "palette" : "palette-presets";
    await page.screenshot({ path: resolve(folder, `${scene}-${colorMode}-${language}-small.png`) });
    if (presetsOf === "") {
      await page.keyboard.press("Escape");
      await page.waitForTimeout(300);
      await page.screenshot({ path: resolve(folder, `board-recent-${colorMode}-${language}-small.png`) });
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
