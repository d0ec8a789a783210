import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness, toasts } from "./support/app";
import { categoryEntry, openCategoryMenu, projectCard } from "./support/board";

// The page inside a fake desktop shell: every document passes through the bridge.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

function storedDocument(overrides: object = {}) {
  return {
    projects: [
      { id: "p1", title: "Website", path: "/home/ada/site", categoryId: "work", presets: [], defaultPresetId: "" },
    ],
    categories: [
      { id: "category-1", name: "分类 1" },
      { id: "work", name: "Work" },
    ],
    editors: [],
    defaultEditorId: null,
    terminals: [{ id: "system", name: "系统默认终端", kind: "system", command: "" }],
    defaultTerminalId: "system",
    terminal: { kind: "system", command: "" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
    ...overrides,
  };
}

/** Deletes the category "work" through its menu and dialog; its project becomes uncategorised. */
async function deleteWorkCategory(page: Page, deleteLabel: string) {
  await openCategoryMenu(page, "work");
  await page.getByRole("menuitem", { name: deleteLabel }).click();
  await page.getByRole("dialog").getByRole("button", { name: deleteLabel }).click();
}

describe("desktop shell", () => {
  it("loads the stored document with its revision and colours the window", async () => {
    const { page, context, fake } = await harness.open({
      shell: { config: storedDocument({ appearance: { colorMode: "dark", language: "en-US" } }) },
    });
    await page.getByText("Website", { exact: true }).waitFor();
    await expect.poll(async () => (await fake()).webviewColors.at(-1)).toEqual([23, 23, 23, 255]);
    const state = await fake();
    expect(state.calls.filter((call) => call.name.startsWith("load_config"))).toEqual([{ name: "load_config_with_revision", args: {} }]);
    expect(state.windowColors.at(-1)).toEqual([23, 23, 23, 255]);
    // The window first, then its web view, and the native command with fractions.
    const names = state.calls.map((call) => call.name);
    expect(names.lastIndexOf("shell:setWindowBackgroundColor")).toBeLessThan(
      names.lastIndexOf("shell:setWebviewBackgroundColor"),
    );
    const fractions = 23 / 255;
    expect(state.calls.filter((call) => call.name === "set_window_background_color").at(-1)?.args).toEqual({
      red: fractions,
      green: fractions,
      blue: fractions,
      alpha: 1,
    });
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await context.close();
  });

  it("saves a change with save_config and the revision it loaded, and confirms it with a toast", async () => {
    const { page, context, fake } = await harness.open({ shell: { config: storedDocument() } });
    await page.getByText("Website", { exact: true }).waitFor();
    const loadedRevision = await page.evaluate(() => window.__VELTO_FAKE__!.revision());
    await deleteWorkCategory(page, "Delete");
    await page.getByText("Configuration saved").waitFor();
    const state = await fake();
    const saved = state.calls.find((call) => call.name === "save_config")?.args as { config: Record<string, unknown>; revision: string };
    expect(saved.revision).toBe(loadedRevision);
    const [project] = saved.config.projects as Record<string, unknown>[];
    expect(project).not.toHaveProperty("categoryId");
    // Normalisation removed the null default editor before the save.
    expect(saved.config).not.toHaveProperty("defaultEditorId");
    expect(state.config).toEqual(saved.config);
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration saved" }]);
    await context.close();
  });

  it("keeps the old document and shows only the failure when a save fails", async () => {
    const { page, context, fake } = await harness.open({
      shell: {
        config: storedDocument({ appearance: { language: "zh-CN" } }),
        failures: { save_config: "No space left on device (os error 28)" },
      },
    });
    await page.getByText("Website", { exact: true }).waitFor();
    await deleteWorkCategory(page, "删除");
    await page.getByText("保存失败: No space left on device (os error 28)").waitFor();
    // The deletion dialog stays open and the category stays listed.
    expect(await page.getByRole("dialog").isVisible()).toBe(true);
    expect(await categoryEntry(page, "work").isVisible()).toBe(true);
    expect(await toasts(page)).toEqual([{ type: "error", text: "保存失败: No space left on device (os error 28)" }]);
    expect((await fake()).config).toEqual(storedDocument({ appearance: { language: "zh-CN" } }));
    await context.close();
  });

  it("loads the document again when an agent reports a change", async () => {
    const { page, context } = await harness.open({ shell: { config: storedDocument() } });
    await page.getByText("Website", { exact: true }).waitFor();
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      const config = fake.config as { projects: object[] };
      config.projects.push({ id: "p2", title: "Agent made", path: "/home/ada/agent", presets: [], defaultPresetId: "" });
      fake.emit("velto-config-updated", null);
    });
    await page.getByText("Agent made", { exact: true }).waitFor();
    await context.close();
  });

  it("shows a load failure, keeps the defaults and holds saves back until a load succeeds", async () => {
    const parseError = "配置文件解析失败: expected value at line 1 column 7";
    const { page, context, fake } = await harness.open({
      shell: { config: storedDocument(), failures: { load_config_with_revision: parseError } },
    });
    await page.getByRole("alert").filter({ hasText: parseError }).waitFor();
    await expect.poll(() => toasts(page)).toEqual([{ type: "error", text: `加载配置失败: ${parseError}` }]);
    expect(await page.getByTestId("empty-board").isVisible()).toBe(true);

    // The colour-mode toggle would save the defaults over the unreadable file.
    await page.getByRole("button", { name: "切换到深色主题" }).click();
    await page.getByText("保存失败: Error: 配置尚未成功加载，为避免覆盖配置文件，暂不保存").waitFor();
    expect((await fake()).calls.map((call) => call.name)).not.toContain("save_config");
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);

    // Once the file reads again, the document shows and saves go through.
    await page.evaluate(() => {
      delete window.__VELTO_FAKE__!.failures.load_config_with_revision;
      window.__VELTO_FAKE__!.emit("velto-config-updated", null);
    });
    await page.getByText("Website", { exact: true }).waitFor();
    expect(await page.getByRole("alert").count()).toBe(0);
    await deleteWorkCategory(page, "Delete");
    await page.getByText("Configuration saved").waitFor();
    await context.close();
  });

  it("says a toast as a plain line when the toaster's code cannot load", async () => {
    const parseError = "配置文件解析失败: expected value at line 1 column 7";
    const { page, context } = await harness.open({
      shell: { config: storedDocument(), failures: { load_config_with_revision: parseError } },
      failingAssets: "**/assets/ToasterPanel-*.js",
    });
    const line = page.getByRole("status").filter({ hasText: `加载配置失败: ${parseError}` });
    await line.waitFor();
    expect(await line.getAttribute("data-toast-kind")).toBe("error");
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });

  it("applies a custom accent and font to the root element", async () => {
    const { page, context, rootProperty } = await harness.open({
      shell: {
        config: storedDocument({
          appearance: { themeColor: "#ABCDEF", interfaceFont: '"Noto Sans SC", sans-serif', colorMode: "light" },
        }),
      },
    });
    await expect.poll(() => rootProperty("--app-accent")).toBe("#ABCDEF");
    expect(await rootProperty("--app-accent-hover")).toBe("#90acc9");
    expect(await rootProperty("--app-accent-divider")).toBe("#bdd8f3");
    expect(await rootProperty("--app-font-family")).toBe('"Noto Sans SC", sans-serif');
    expect(await rootProperty("--app-window-background")).toBe("247 249 252");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
    await context.close();
  });

  // The divider is the one line between the launch button's two halves: it is drawn only where
  // the accent's divider colour reaches it, so the check is on what the built page computes.
  it.each([
    [{ themeColor: "#ABCDEF", colorMode: "light" }, "rgb(189, 216, 243)"],
    [{ themeColor: "blue", colorMode: "dark" }, "rgb(70, 162, 237)"],
  ])("draws the launch button's divider in the divider colour of %j", async (appearance, color) => {
    const { page, context } = await harness.open({
      shell: { config: storedDocument({ appearance: { ...appearance, interfaceFont: "geist", language: "en-US" } }) },
    });
    const chevron = projectCard(page, "p1").getByTestId("launch-button").locator('[aria-haspopup="menu"]');
    const divider = () =>
      chevron.evaluate((node) => {
        const style = getComputedStyle(node);
        return [style.borderLeftWidth, style.borderLeftStyle, style.borderLeftColor];
      });
    await expect.poll(divider).toEqual(["1px", "solid", color]);
    await context.close();
  });

  it.each([
    ["10.0.0", [255, 255, 255, 255]],
    ["15.0.0", [239, 244, 249, 255]],
    [null, [255, 255, 255, 255]],
  ])("on Windows with platformVersion %j colours the light window %j", async (platformVersion, color) => {
    const { page, context, fake, rootProperty } = await harness.open({
      windows: { platformVersion },
      shell: { config: storedDocument() },
    });
    await page.getByText("Website", { exact: true }).waitFor();
    await expect.poll(async () => (await fake()).webviewColors.at(-1)).toEqual(color);
    expect(await rootProperty("--app-window-background")).toBe(color.slice(0, 3).join(" "));
    await context.close();
  });

  it("warns on the console when the window cannot be coloured", async () => {
    const { page, context, warnings } = await harness.open({
      shell: {
        config: storedDocument(),
        failures: {
          "shell:setWindowBackgroundColor": "no window",
          set_window_background_color: "no titlebar",
        },
      },
    });
    await page.getByText("Website", { exact: true }).waitFor();
    await expect.poll(() => warnings.some((text) => text.startsWith("Failed to update window background color"))).toBe(true);
    await expect
      .poll(() => warnings.some((text) => text.startsWith("Failed to update native titlebar background color")))
      .toBe(true);
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });
});
