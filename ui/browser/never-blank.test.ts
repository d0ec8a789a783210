import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { normalizeConfig } from "../state/normalize";
import { nearValidDocument } from "../state/storedDocumentArbitrary";
import { AppHarness, toasts } from "./support/app";
import { projectCard, shownTitles } from "./support/board";

// Whatever the page is handed, the window shows the board or says what went wrong: never white.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const runPreset = { id: "run", name: "Run", command: "./start.sh" };
const project = (id: string, title: unknown, extra: object = {}) => ({
  id,
  title,
  description: "",
  path: `/home/ada/${id}`,
  url: "",
  presets: [runPreset],
  defaultPresetId: "run",
  ...extra,
});

// Page storage as an older or hand-edited page may have left it.
const brokenDocument = {
  projects: [
    project("site", "Website"),
    project("bare", "No presets", { presets: undefined }),
    project("odd", "Odd presets", { presets: { run: "./start.sh" } }),
    project("year", 2024),
    project("nameless", { zh: "站点" }),
    null,
    "not a project",
    project("tools", "Tools", { presets: [null, runPreset, { name: "no id" }] }),
  ],
  categories: [{ id: "category-1", name: "分类 1" }, 7],
  editors: { code: "code" },
  appearance: { colorMode: "dark", language: "en-US" },
};

async function storedText(page: Page) {
  return page.evaluate(() => localStorage.getItem("velto:web-config"));
}

describe("a stored document with broken records", () => {
  it("shows the board with every project it can read, and saves nothing until the user changes something", async () => {
    const stored = JSON.stringify(brokenDocument);
    const { page, context } = await harness.open({ storage: stored });
    await projectCard(page, "tools").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "No presets", "Odd presets", "2024", "Tools"]);
    expect(await projectCard(page, "tools").getByRole("button", { name: "Run", exact: true }).count()).toBe(1);
    expect(await page.getByTestId("crash-panel").count()).toBe(0);
    // Give a save the chance to happen before checking that none did.
    await page.waitForTimeout(300);
    expect(await storedText(page)).toBe(stored);
    expect(await toasts(page)).toEqual([]);

    await page.getByRole("button", { name: "Switch to light theme" }).click();
    await expect.poll(async () => JSON.parse((await storedText(page))!).appearance.colorMode).toBe("light");
    const saved = JSON.parse((await storedText(page))!);
    expect(saved.projects.map((entry: { id: string }) => entry.id)).toEqual(["site", "bare", "odd", "year", "tools"]);
    expect(saved.projects[1].presets).toEqual([]);
    expect(saved.projects[3].title).toBe("2024");
    expect(saved.editors).toEqual([]);
    await context.close();
  });

  it("from the desktop shell is shown the same way, without a save", async () => {
    const { page, context, fake } = await harness.open({ shell: { config: brokenDocument } });
    await projectCard(page, "tools").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "No presets", "Odd presets", "2024", "Tools"]);
    await page.waitForTimeout(300);
    expect((await fake()).calls.map((call) => call.name)).not.toContain("save_config");
    await context.close();
  });
});

describe("stored documents damaged at random", () => {
  it("each draw the board and are not saved by loading", { timeout: 120_000 }, async () => {
    const { page, context } = await harness.open();
    const pageErrors: string[] = [];
    page.on("pageerror", (error) => pageErrors.push(error.message));
    // Documents with projects left after normalisation, since the cards are most of the board.
    const withProjects = nearValidDocument
      .map((document) => JSON.stringify(document))
      .filter((text) => normalizeConfig(JSON.parse(text), "linux").projects.length > 0);
    for (const stored of fc.sample(withProjects, { numRuns: 10, seed: 18 })) {
      await page.evaluate((text) => localStorage.setItem("velto:web-config", text), stored);
      await page.reload();
      await page.getByTestId("board-title").waitFor();
      // Give late failures (an answer arriving, a layout effect) the chance to show.
      await page.waitForTimeout(200);
      expect(await page.getByTestId("crash-panel").count(), stored).toBe(0);
      expect(await storedText(page), stored).toBe(stored);
    }
    expect(pageErrors).toEqual([]);
    await context.close();
  });
});

// A status whose name is not text, as a shell that sends odd data might answer: the sidebar
// cannot draw it. Runs in the page after the fake shell is installed.
function answerOddMcpStatus() {
  const shell = window.__VELTO__!;
  const invoke = shell.invoke.bind(shell);
  shell.invoke = (name, args) =>
    name === "get_mcp_status"
      ? Promise.resolve({ name: { odd: true }, available: true, address: "localhost:52501" })
      : invoke(name, args);
}

/** Whether the panel's backdrop and text have the colour mode's background and foreground. */
function panelFollowsColorMode() {
  const probe = document.createElement("div");
  probe.style.background = "var(--background)";
  probe.style.color = "var(--foreground)";
  document.body.append(probe);
  const expected = getComputedStyle(probe);
  const panel = getComputedStyle(document.querySelector("#root > div")!);
  const result = { background: panel.backgroundColor === expected.backgroundColor, text: panel.color === expected.color };
  probe.remove();
  return result;
}

describe("a failure while rendering", () => {
  it.each([
    ["en-US", "dark", "Something went wrong", "Reload"],
    ["zh-CN", "light", "界面出错了", "重新加载"],
  ])("shows a panel with the error and a reload button in %s, %s", async (language, colorMode, heading, reload) => {
    const config = { projects: [project("site", "Website")], appearance: { colorMode, language } };
    const { page, context } = await harness.open({ shell: { config } });
    await projectCard(page, "site").waitFor();
    await context.addInitScript(answerOddMcpStatus);
    await page.reload();

    const panel = page.getByTestId("crash-panel");
    await panel.waitFor();
    expect(await panel.innerText()).toContain(heading);
    // React's own description of the fault, as the production build words it.
    expect(await panel.locator("pre").innerText()).toMatch(/Error: .*\S/);
    // The panel takes the colours of the mode the document chose.
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(colorMode === "dark");
    expect(await page.evaluate(panelFollowsColorMode)).toEqual({ background: true, text: true });

    const reloaded = page.waitForEvent("load");
    await panel.getByRole("button", { name: reload }).click();
    await reloaded;
    await page.getByTestId("crash-panel").waitFor();
    await context.close();
  });
});
