import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness } from "./support/app";
import { projectCard } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// Pictures of the project editor for a reviewer, not compared with anything: beside the board's
// under build/ui-screenshots (or VELTO_SCREENSHOT_DIR).

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const folder = resolve(process.env.VELTO_SCREENSHOT_DIR ?? resolve(import.meta.dirname, "../../build/ui-screenshots"));
mkdirSync(folder, { recursive: true });

const editors = [{ id: "zed", name: "Zed", command: "zed", args: ["{path}"] }];

// "Website" (p1) has two presets; one more with a name and a command shows the additional rows.
function documentFor(colorMode: string, language: string) {
  const document = boardDocument({ editors, defaultEditorId: "zed", appearance: { colorMode, language, themeColor: "blue" } });
  const website = document.projects[0]!;
  website.presets = [...website.presets, { id: "lint", name: "Lint", command: "npm run lint -- --fix --max-warnings 0" }];
  return document;
}

const scenes = [
  ["create-light-zh", "light", "zh-CN", null],
  ["create-dark-en", "dark", "en-US", null],
  ["edit-light-en", "light", "en-US", "p1"],
  ["edit-dark-zh", "dark", "zh-CN", "p1"],
] as const;

async function openEditor(page: Page, projectId: string | null) {
  if (projectId === null) await page.getByRole("button", { name: /New Project|新建项目/ }).first().click();
  else await projectCard(page, projectId).getByRole("button", { name: /Edit Project|编辑项目/ }).click();
  await page.getByTestId("project-editor").waitFor();
  await page.getByTestId("project-editor").locator("[data-testid=project-icon-button] svg").waitFor();
  await page.waitForTimeout(300);
}

describe("project editor screenshots", () => {
  it.each(scenes)("%s", async (name, colorMode, language, projectId) => {
    const { page, context } = await harness.open({ shell: { config: documentFor(colorMode, language) } });
    await page.setViewportSize({ width: 1400, height: 860 });
    await openEditor(page, projectId);
    await page.screenshot({ path: resolve(folder, `project-editor-${name}.png`) });
    await page.setViewportSize({ width: 960, height: 580 });
    await page.waitForTimeout(200);
    await page.screenshot({ path: resolve(folder, `project-editor-${name}-small.png`) });
    await context.close();
  });

  it("pickers and the command tooltip", async () => {
    const { page, context } = await harness.open({ shell: { config: documentFor("light", "en-US") } });
    await page.setViewportSize({ width: 1400, height: 860 });
    await openEditor(page, "p1");
    await page.getByTestId("project-icon-button").click();
    await page.getByTestId("icon-picker").locator("[data-icon] svg").first().waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "icon-picker-light-en.png") });
    await page.getByTestId("icon-picker").getByRole("textbox").fill("folder");
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "icon-picker-filtered-light-en.png") });
    await page.keyboard.press("Escape");

    await page.getByTestId("custom-color-button").click();
    await page.getByTestId("color-picker").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "color-picker-light-en.png") });
    await page.keyboard.press("Escape");
    // The closing popover hands the focus back to its button; a field focused before that loses
    // it again, and its tooltip with it.
    await page.getByTestId("color-picker").waitFor({ state: "detached" });
    await page.waitForFunction(() => document.activeElement?.getAttribute("data-testid") === "custom-color-button");

    await page.getByTestId("preset-row").getByRole("textbox").nth(1).focus();
    await page.getByTestId("command-tooltip").waitFor();
    await page.screenshot({ path: resolve(folder, "command-tooltip-light-en.png") });
    await context.close();

    const dark = await harness.open({ shell: { config: documentFor("dark", "zh-CN") } });
    await dark.page.setViewportSize({ width: 1400, height: 860 });
    await openEditor(dark.page, "p1");
    await dark.page.getByTestId("project-icon-button").click();
    await dark.page.getByTestId("icon-picker").locator("[data-icon] svg").first().waitFor();
    await dark.page.waitForTimeout(300);
    await dark.page.screenshot({ path: resolve(folder, "icon-picker-dark-zh.png") });
    await dark.context.close();
  });
});
