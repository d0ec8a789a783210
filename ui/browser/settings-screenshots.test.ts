import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness } from "./support/app";
import { boardDocument } from "./support/boardDocument";

// Pictures of the settings dialog for a reviewer, not compared with anything: beside the board's
// under build/ui-screenshots (or VELTO_SCREENSHOT_DIR).

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const folder = resolve(process.env.VELTO_SCREENSHOT_DIR ?? resolve(import.meta.dirname, "../../build/ui-screenshots"));
mkdirSync(folder, { recursive: true });

// Two editors, a custom terminal as the default beside the system one: every kind of row.
function documentFor(colorMode: string, language: string) {
  return boardDocument({
    editors: [
      { id: "code", name: "VS Code", command: "code", args: ["{path}"] },
      { id: "nvim", name: "nvim", command: "/usr/local/bin/nvim", args: ["{path}"] },
    ],
    defaultEditorId: "code",
    terminals: [
      { id: "system", name: "系统默认终端", kind: "system", command: "" },
      { id: "kitty", name: "kitty", kind: "custom", command: "/usr/bin/kitty" },
    ],
    defaultTerminalId: "kitty",
    terminal: { kind: "custom", command: "/usr/bin/kitty" },
    appearance: { colorMode, language, themeColor: "blue" },
  });
}

const tabs = ["general", "editor", "terminal", "mcp", "import-export", "about"] as const;

const scenes = [
  ["light-en", "light", "en-US", tabs],
  ["dark-zh", "dark", "zh-CN", tabs],
  ["dark-en", "dark", "en-US", ["general"]],
  ["light-zh", "light", "zh-CN", ["general"]],
] as const;

async function openSettings(page: Page) {
  await page.getByRole("button", { name: /^(Settings|设置)$/ }).click();
  await page.getByTestId("settings-dialog").waitFor();
  // The agent server's status and the version arrive just after the dialog opens.
  await page.waitForTimeout(300);
}

describe("settings screenshots", () => {
  it.each(scenes)("%s", async (name, colorMode, language, shownTabs) => {
    const { page, context } = await harness.open({
      shell: { config: documentFor(colorMode, language), fontFamilies: ["Noto Sans SC", "DejaVu Sans", "Inter"] },
    });
    await page.setViewportSize({ width: 1400, height: 860 });
    await openSettings(page);
    for (const tab of shownTabs) {
      await page.getByRole("tab").nth(tabs.indexOf(tab)).click();
      await page.waitForTimeout(200);
      await page.screenshot({ path: resolve(folder, `settings-${tab}-${name}.png`) });
    }
    await page.setViewportSize({ width: 960, height: 580 });
    await page.getByRole("tab").first().click();
    await page.waitForTimeout(200);
    await page.screenshot({ path: resolve(folder, `settings-general-${name}-small.png`) });
    await context.close();
  });

  it("the custom colour, the font list and the add rows", async () => {
    const { page, context } = await harness.open({
      shell: { config: documentFor("light", "en-US"), fontFamilies: ["Noto Sans SC", "DejaVu Sans", "Inter"] },
    });
    await page.setViewportSize({ width: 1400, height: 860 });
    await openSettings(page);
    await page.getByTestId("custom-theme-color").click();
    await page.getByTestId("color-picker").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "settings-custom-color-light-en.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("combobox", { name: "UI Font" }).click();
    await page.getByRole("option", { name: "Inter" }).waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: resolve(folder, "settings-fonts-light-en.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("tab", { name: "Editors" }).click();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.waitForTimeout(200);
    await page.screenshot({ path: resolve(folder, "settings-add-editor-light-en.png") });
    await context.close();
  });
});
