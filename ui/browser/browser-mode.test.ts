import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { AppHarness, toasts } from "./support/app";
import { openCategoryMenu, uncategorizedEntry } from "./support/board";

// The page in an ordinary browser: no desktop shell, the document lives in local storage.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const storedDocument = {
  projects: [
    { id: "p1", title: "Website", path: "/home/ada/site", categoryId: "category-1", presets: [], defaultPresetId: "" },
    { id: "p2", title: "Tools", path: "/home/ada/tools", categoryId: "gone", presets: [], defaultPresetId: "" },
  ],
  categories: [
    { id: "category-1", name: "分类 1" },
    { id: "work", name: "Work" },
  ],
  appearance: { themeColor: "teal", colorMode: "dark", language: "en-US", interfaceFont: "system" },
  futureKey: { kept: true },
};

async function storedText(page: import("playwright-core").Page) {
  return page.evaluate(() => localStorage.getItem("velto:web-config"));
}

describe("browser mode", () => {
  it("starts from the default document when nothing is stored, without saving it", async () => {
    const { page, context } = await harness.open();
    await expect.poll(() => page.getByTestId("category-list").innerText()).toContain("分类 2");
    expect(await page.getByTestId("category-list").innerText()).toContain("分类 1");
    expect(await page.getByTestId("empty-board").innerText()).toContain("还没有项目");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
    expect(await page.title()).toBe("Velto");
    expect(await storedText(page)).toBeNull();
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });

  it("shows the stored document with its appearance and language", async () => {
    const { page, context, rootProperty } = await harness.open({ storage: JSON.stringify(storedDocument) });
    await page.getByText("Website", { exact: true }).waitFor();
    const categories = await page.getByTestId("category-list").innerText();
    expect(categories).toContain("Category 1");
    expect(categories).toContain("Work");
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("en-US");
    expect(await rootProperty("--app-accent")).toBe("#00B7F4");
    expect(await rootProperty("--app-accent-soft")).toBe("rgba(0, 183, 244, 0.18)");
    expect(await rootProperty("--app-window-background")).toBe("23 23 23");
    // The project whose category no longer exists is shown as uncategorised.
    expect(await uncategorizedEntry(page).innerText()).toMatch(/Uncategorized\s*1/);
    await context.close();
  });

  it("starts silently from the defaults when the stored text is not JSON", async () => {
    const { page, context } = await harness.open({ storage: "{ this is not json" });
    await page.getByTestId("empty-board").waitFor();
    expect(await page.getByTestId("category-list").innerText()).toContain("分类 1");
    // Give a toast the chance to appear before checking that none did.
    await page.waitForTimeout(300);
    expect(await toasts(page)).toEqual([]);
    expect(await storedText(page)).toBe("{ this is not json");
    await context.close();
  });

  it("saves a change to local storage, normalised, and shows it after a reload", async () => {
    const { page, context } = await harness.open({ storage: JSON.stringify(storedDocument) });
    await page.getByText("Website", { exact: true }).waitFor();
    await openCategoryMenu(page, "work");
    await page.getByRole("menuitem", { name: "Rename" }).click();
    await page.getByRole("dialog").getByRole("textbox").fill("Clients");
    await page.keyboard.press("Enter");
    await page.getByText("Configuration saved").waitFor();
    const saved = JSON.parse((await storedText(page))!);
    expect(saved.categories).toEqual([
      { id: "category-1", name: "分类 1" },
      { id: "work", name: "Clients" },
    ]);
    expect(saved.projects[0].categoryId).toBe("category-1");
    expect(saved.projects[1]).not.toHaveProperty("categoryId");
    expect(saved.futureKey).toEqual({ kept: true });
    expect(saved.terminals).toEqual([{ id: "system", name: "系统默认终端", kind: "system", command: "" }]);
    expect(saved.appearance.interfaceFont).toBe(
      '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", sans-serif',
    );

    await page.reload();
    await page.getByText("Tools", { exact: true }).waitFor();
    expect(await page.getByTestId("category-list").innerText()).toContain("Clients");
    await context.close();
  });

  it("saves the colour mode silently", async () => {
    const { page, context, rootProperty } = await harness.open();
    await page.getByRole("button", { name: "切换到深色主题" }).click();
    await page.getByRole("button", { name: "切换到浅色主题" }).waitFor();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    expect(await rootProperty("--app-window-background")).toBe("23 23 23");
    expect(JSON.parse((await storedText(page))!).appearance.colorMode).toBe("dark");
    await page.waitForTimeout(300);
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });
});
