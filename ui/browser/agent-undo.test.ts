import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness, toasts } from "./support/app";
import { shownTitles } from "./support/board";

// Agents' changes reach the page as the fake shell's events, the way the window sends them: the
// agent-change event with the file's new revision, then the reload.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

type Language = "zh-CN" | "en-US";

function project(id: string, title: string) {
  return { id, title, path: `/home/ada/${id}`, presets: [], defaultPresetId: "" };
}

function storedDocument(projects: object[], language: Language = "en-US") {
  return {
    projects,
    categories: [{ id: "category-1", name: "分类 1" }],
    editors: [],
    terminals: [{ id: "system", name: "系统默认终端", kind: "system", command: "" }],
    defaultTerminalId: "system",
    terminal: { kind: "system", command: "" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language },
  };
}

const website = project("site", "Website");
const blog = project("blog", "Blog");
const shop = project("shop", "Shop");

/** Writes a document into the fake file as an agent's tool would, with the window's events. */
async function agentSaves(page: Page, tool: string, document: object) {
  await page.evaluate(
    ({ tool, document }) => {
      const fake = window.__VELTO_FAKE__!;
      fake.config = document;
      fake.emit("velto-agent-change", { tool, revision: fake.revision() });
      fake.emit("velto-config-updated", null);
    },
    { tool, document },
  );
}

/** Writes a document into the fake file as a hand edit would: only the reload event. */
async function handEdits(page: Page, document: object) {
  await page.evaluate((document) => {
    const fake = window.__VELTO_FAKE__!;
    fake.config = document;
    fake.emit("velto-config-updated", null);
  }, document);
}

async function storedTitles(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window.__VELTO_FAKE__!.config as { projects: { title: string }[] }).projects.map((entry) => entry.title),
  );
}

describe("undo of an agent's change", () => {
  it("saves the document held before the change, if the file still holds what the agent wrote", async () => {
    const { page, context, fake } = await harness.open({ shell: { config: storedDocument([website, blog]) } });
    await page.getByText("Blog", { exact: true }).waitFor();

    await agentSaves(page, "delete_project", storedDocument([website]));
    await expect.poll(() => shownTitles(page)).toEqual(["Website"]);
    const agentRevision = await page.evaluate(() => window.__VELTO_FAKE__!.revision());
    await page.getByText("An agent changed your projects: delete_project").waitFor();
    await page.getByRole("button", { name: "Undo", exact: true }).click();

    await page.getByText("Configuration saved").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "Blog"]);
    expect(await storedTitles(page)).toEqual(["Website", "Blog"]);
    const undoCalls = (await fake()).calls.filter((call) => call.name === "save_config_if_unchanged");
    expect(undoCalls).toHaveLength(1);
    expect(undoCalls[0]?.args).toMatchObject({ revision: agentRevision });
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration saved" }]);
    await context.close();
  });

  it("still undoes after a card was launched since, keeping its launch time", async () => {
    const runnable = { ...website, presets: [{ id: "start", name: "Start", command: "./start.sh" }], defaultPresetId: "start" };
    const { page, context, fake } = await harness.open({ shell: { config: storedDocument([runnable, blog]) } });
    await page.getByText("Blog", { exact: true }).waitFor();

    await agentSaves(page, "delete_project", storedDocument([runnable]));
    await page.getByText("An agent changed your projects: delete_project").waitFor();
    // The launch stamps the card in the file, which moves it past the agent's revision.
    await page.keyboard.press("Control+k");
    await page.getByTestId("project-palette").getByRole("combobox").fill("web");
    await page.keyboard.press("Enter");
    await page.getByText("Launched: Start").waitFor();
    await expect.poll(async () => (await fake()).calls.filter((call) => call.name === "mark_project_opened").length).toBe(1);
    await page.getByRole("button", { name: "Undo", exact: true }).click();

    await page.getByText("Configuration saved").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "Blog"]);
    const stored = (await fake()).config as { projects: { id: string; lastOpenedAt?: number }[] };
    expect(stored.projects.map((project) => project.id)).toEqual(["site", "blog"]);
    expect(stored.projects[0]?.lastOpenedAt).toBeGreaterThan(0);
    await context.close();
  });

  it("refuses when the file changed again since, and changes nothing", async () => {
    const { page, context } = await harness.open({ shell: { config: storedDocument([website, blog]) } });
    await page.getByText("Blog", { exact: true }).waitFor();

    await agentSaves(page, "delete_project", storedDocument([website]));
    await page.getByText("An agent changed your projects: delete_project").waitFor();
    await handEdits(page, storedDocument([website, shop]));
    await expect.poll(() => shownTitles(page)).toEqual(["Website", "Shop"]);
    await page.getByRole("button", { name: "Undo", exact: true }).click();

    await page.getByText("Can't undo: the configuration changed again").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "Shop"]);
    expect(await storedTitles(page)).toEqual(["Website", "Shop"]);
    await context.close();
  });

  it("goes back to before the first of several changes in a row, in Chinese", async () => {
    const { page, context } = await harness.open({
      shell: { config: storedDocument([website, blog], "zh-CN") },
    });
    await page.getByText("Blog", { exact: true }).waitFor();

    await agentSaves(page, "delete_project", storedDocument([website], "zh-CN"));
    await page.getByText("智能体修改了项目：delete_project", { exact: true }).waitFor();
    await agentSaves(page, "add_project", storedDocument([website, shop], "zh-CN"));
    await agentSaves(page, "delete_project", storedDocument([shop], "zh-CN"));
    await expect.poll(() => shownTitles(page)).toEqual(["Shop"]);
    await page.getByText("智能体修改了项目：delete_project, add_project", { exact: true }).waitFor();
    expect(await page.getByRole("button", { name: "撤销", exact: true }).count()).toBe(1);
    await page.getByRole("button", { name: "撤销", exact: true }).click();

    await page.getByText("配置已保存").waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "Blog"]);
    expect(await storedTitles(page)).toEqual(["Website", "Blog"]);
    await context.close();
  });

  it("offers nothing for a hand edit", async () => {
    const { page, context } = await harness.open({ shell: { config: storedDocument([website, blog]) } });
    await page.getByText("Blog", { exact: true }).waitFor();

    await handEdits(page, storedDocument([website]));
    await expect.poll(() => shownTitles(page)).toEqual(["Website"]);
    // A later toast that surely shows: an agent's toast, had there been one, would show before it.
    await page.evaluate(() => (window.__VELTO_FAKE__!.failures.save_config = "disk full"));
    await page.getByRole("button", { name: "Switch to dark theme" }).click();
    await expect.poll(() => toasts(page)).toEqual([{ type: "error", text: "Save failed: disk full" }]);
    await context.close();
  });

  it("still undoes through the plain toast when the toaster's code cannot load", async () => {
    const { page, context } = await harness.open({
      shell: { config: storedDocument([website, blog]) },
      failingAssets: "**/assets/ToasterPanel-*.js",
    });
    await page.getByText("Blog", { exact: true }).waitFor();

    await agentSaves(page, "delete_project", storedDocument([website]));
    await page.getByRole("status").filter({ hasText: "An agent changed your projects: delete_project" }).waitFor();
    await page.getByRole("button", { name: "Undo", exact: true }).click();

    await page.getByRole("status").filter({ hasText: "Configuration saved" }).waitFor();
    expect(await shownTitles(page)).toEqual(["Website", "Blog"]);
    expect(await storedTitles(page)).toEqual(["Website", "Blog"]);
    await context.close();
  });
});
