import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness, toasts, type AppSession, type OpenOptions } from "./support/app";
import { drag, projectCard } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// Cards and list rows whose folder is not an existing folder carry a warning mark; the page asks
// the shell once per load and again when the document's folders change.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

const allPaths = boardDocument().projects.map((project) => project.path);
// p2 "Payments API" and p5 "Data Pipeline", both in the first rows of either view.
const paymentsPath = "/home/ada/work/payments-api";
const pipelinePath = "/srv/pipelines/nightly";
const existingPaths = allPaths.filter((path) => path !== paymentsPath && path !== pipelinePath);

async function openBoard(options: OpenOptions): Promise<AppSession> {
  const session = await harness.open(options);
  await session.page.getByText("Website", { exact: true }).waitFor();
  return session;
}

function openOnShell(folders: string[], language = "en-US", failures: Record<string, string> = {}): Promise<AppSession> {
  return openBoard({ shell: { config: boardDocument({ appearance: { language } }), folders, failures } });
}

/** Ids of the drawn cards or rows that carry the mark, and the mark's tooltips. */
async function marked(page: Page, label: string): Promise<{ ids: string[]; tooltips: (string | null)[] }> {
  const marks = page.locator("[data-project-id]").getByRole("img", { name: label, exact: true });
  const ids = await marks.evaluateAll((nodes) =>
    nodes.map((node) => node.closest("[data-project-id]")!.getAttribute("data-project-id")!),
  );
  const tooltips = await marks.evaluateAll((nodes) => nodes.map((node) => node.getAttribute("title")));
  return { ids, tooltips };
}

async function checkedPaths(session: AppSession): Promise<string[][]> {
  const calls = (await session.fake()).calls.filter((call) => call.name === "filter_dirs");
  return calls.map((call) => (call.args as { paths: string[] }).paths);
}

describe("missing-folder marks", () => {
  it.each([
    ["en-US", "Folder not found", "List view"],
    ["zh-CN", "文件夹不存在", "列表视图"],
  ])("mark only the cards and list rows whose folder is missing (%s)", async (language, label, listView) => {
    const { page, context } = await openOnShell(existingPaths, language);
    const expected = { ids: ["p2", "p5"], tooltips: [label, label] };
    await expect.poll(() => marked(page, label)).toEqual(expected);
    await page.getByRole("button", { name: listView }).click();
    await page.getByTestId("project-table").waitFor();
    await expect.poll(() => marked(page, label)).toEqual(expected);
    // The mark sits beside the title, outside it.
    expect(await projectCard(page, "p2").locator("h3").innerText()).toBe("Payments API");
    await context.close();
  });

  it("asks once per load with every folder, and again only when the folders change", async () => {
    const session = await openOnShell([...allPaths, "/home/ada/new-one"]);
    const { page, context } = session;
    await expect.poll(() => checkedPaths(session)).toHaveLength(1);
    expect((await checkedPaths(session))[0]).toEqual([...allPaths].sort());

    // Reordering, searching, switching the view and a save that keeps every folder ask nothing.
    await drag(page, projectCard(page, "p3").locator("h3"), projectCard(page, "p1").locator("h3"));
    await expect
      .poll(async () => ((await session.fake()).config as { projects: { id: string }[] }).projects[0]!.id)
      .toBe("p3");
    await page.getByRole("searchbox").fill("a");
    await page.getByRole("button", { name: "List view" }).click();
    await page.getByRole("button", { name: /Switch to dark theme/ }).click();
    await expect.poll(async () => (await session.fake()).calls.filter((call) => call.name === "save_config")).toHaveLength(2);
    await page.waitForTimeout(300);
    expect(await checkedPaths(session)).toHaveLength(1);

    // A reload asks again even though the document read back is the same.
    await page.evaluate(() => window.__VELTO_FAKE__!.emit("velto-config-updated", null));
    await expect.poll(() => checkedPaths(session)).toHaveLength(2);

    // A dropped folder becomes a card: the drop's own question, then one for the new folders.
    await page.evaluate(() =>
      window.__VELTO_FAKE__!.drop({ type: "drop", paths: ["/home/ada/new-one"], position: { x: 1, y: 1 } }),
    );
    await expect.poll(() => checkedPaths(session)).toHaveLength(4);
    const [, , drop, afterDrop] = await checkedPaths(session);
    expect(drop).toEqual(["/home/ada/new-one"]);
    expect(afterDrop).toEqual([...allPaths, "/home/ada/new-one"].sort());
    await page.waitForTimeout(300);
    expect(await checkedPaths(session)).toHaveLength(4);
    expect((await marked(page, "Folder not found")).ids).toEqual([]);
    await context.close();
  });

  it("drops the mark of a folder that appears by the next reload, and marks one gone by the next focus", async () => {
    const { page, context } = await openOnShell(existingPaths);
    await expect.poll(async () => (await marked(page, "Folder not found")).ids).toEqual(["p2", "p5"]);
    await page.evaluate((path) => {
      const fake = window.__VELTO_FAKE__!;
      fake.folders.push(path);
      fake.emit("velto-config-updated", null);
    }, paymentsPath);
    await expect.poll(async () => (await marked(page, "Folder not found")).ids).toEqual(["p5"]);
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      fake.folders = fake.folders.filter((path) => path !== "/Users/ada/code/website");
      window.dispatchEvent(new Event("focus"));
    });
    await expect.poll(async () => (await marked(page, "Folder not found")).ids).toEqual(["p1", "p5"]);
    await context.close();
  });

  it.each([
    ["the shell fails to check", () => openOnShell([], "en-US", { filter_dirs: "permission denied" })],
    ["outside the desktop shell", () => openBoard({ storage: JSON.stringify(boardDocument()) })],
  ])("marks nothing and says nothing when %s", async (_case, open) => {
    const session = await open();
    const { page, context } = session;
    if (await page.evaluate(() => window.__VELTO_FAKE__ !== undefined)) {
      await expect.poll(() => checkedPaths(session)).toHaveLength(1);
    }
    await page.waitForTimeout(300);
    expect((await marked(page, "Folder not found")).ids).toEqual([]);
    expect(await toasts(page)).toEqual([]);
    await context.close();
  });
});
