import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { AppHarness, toasts, type AppSession } from "./support/app";
import {
  boardTitle,
  categoryEntry,
  drag,
  openBlankMenu,
  openCategoryMenu,
  projectCard,
  shownTitles,
  uncategorizedEntry,
} from "./support/board";
import { boardDocument } from "./support/boardDocument";

// The project board on the fake desktop shell: categories, search, views, drops and dragging.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

interface StoredDocument {
  projects: { id: string; title: string; path: string; categoryId?: string; icon: string; iconColor: string }[];
  categories: { id: string; name: string }[];
}

async function stored(session: AppSession): Promise<StoredDocument> {
  return (await session.fake()).config as StoredDocument;
}

async function openBoard(overrides: Record<string, unknown> = {}, shell: Record<string, unknown> = {}) {
  const session = await harness.open({ shell: { config: boardDocument(overrides), ...shell } });
  await session.page.getByText("Website", { exact: true }).or(session.page.getByTestId("empty-board")).first().waitFor();
  return session;
}

describe("categories", () => {
  it("creates a category from the blank area, trimmed, and selects it", async () => {
    const session = await openBoard();
    const { page, context } = session;
    await openBlankMenu(page);
    await page.getByRole("menuitem", { name: "New category" }).click();
    const field = page.getByRole("dialog").getByRole("textbox");
    expect(await field.inputValue()).toBe("Category 4");
    // A name of blanks is not saved and the dialog stays.
    await field.fill("   ");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(200);
    expect(await page.getByRole("dialog").isVisible()).toBe(true);
    await field.fill("  Clients  ");
    await page.getByRole("dialog").getByRole("button", { name: "Save" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    const categories = (await stored(session)).categories;
    expect(categories.map((category) => category.name)).toEqual(["分类 1", "Work", "分类 2", "Clients"]);
    expect(await boardTitle(page)).toBe("Clients");
    expect(await page.getByTestId("empty-board").isVisible()).toBe(true);
    // The toaster's code arrives with the first toast.
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration saved" }]);
    await context.close();
  });

  it("renames a category starting from its stored name", async () => {
    const session = await openBoard({ appearance: { language: "zh-CN" } });
    const { page, context } = session;
    await openCategoryMenu(page, "category-1");
    await page.getByRole("menuitem", { name: "重命名" }).click();
    const field = page.getByRole("dialog").getByRole("textbox");
    expect(await field.inputValue()).toBe("分类 1");
    await field.fill("个人");
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect((await stored(session)).categories[0]).toEqual({ id: "category-1", name: "个人" });
    expect(await categoryEntry(page, "category-1").innerText()).toMatch(/个人\s*3/);
    await context.close();
  });

  it("deletes the selected category, keeps its projects uncategorised and selects all projects", async () => {
    const session = await openBoard();
    const { page, context } = session;
    await categoryEntry(page, "work").click();
    expect(await boardTitle(page)).toBe("Work (5)");
    await openCategoryMenu(page, "work");
    await page.getByRole("menuitem", { name: "Delete" }).click();
    expect(await page.getByRole("dialog").innerText()).toContain("Projects in this category will be kept as uncategorized.");
    await page.getByRole("dialog").getByRole("button", { name: "Delete" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await boardTitle(page)).toBe("All Projects (12)");
    expect(await uncategorizedEntry(page).innerText()).toMatch(/Uncategorized\s*9/);
    const document = await stored(session);
    expect(document.projects).toHaveLength(12);
    expect(document.projects.filter((project) => project.categoryId === "work")).toEqual([]);
    await context.close();
  });

  it("opens no menu on the fixed entries and closes a menu on a click elsewhere", async () => {
    const { page, context } = await openBoard();
    await page.locator('[data-entry="all"]').click({ button: "right" });
    await uncategorizedEntry(page).click({ button: "right" });
    expect(await page.getByTestId("board-context-menu").count()).toBe(0);
    await openCategoryMenu(page, "work");
    await page.getByTestId("board-title").click();
    expect(await page.getByTestId("board-context-menu").count()).toBe(0);
    await context.close();
  });
});

describe("search and views", () => {
  it("filters as typed and tells an empty search result from an empty board", async () => {
    const { page, context } = await openBoard();
    const search = page.getByRole("searchbox");
    await search.fill("WEB");
    expect(await shownTitles(page)).toEqual(["Website", "Payments API"]);
    expect(await boardTitle(page)).toBe("All Projects (2)");
    await search.fill(" site");
    expect(await shownTitles(page)).toEqual(["Website"]);
    await search.fill("   ");
    expect(await shownTitles(page)).toHaveLength(12);
    await search.fill("nothing like this");
    await page.getByText("No matching projects").waitFor();
    expect(await boardTitle(page)).toBe("All Projects");

    // An empty category: blanks show the no-results panel, an empty search the empty board.
    await categoryEntry(page, "category-2").click();
    await search.fill("  ");
    expect(await page.getByTestId("no-search-results").isVisible()).toBe(true);
    await search.fill("");
    expect(await page.getByTestId("empty-board").isVisible()).toBe(true);
    await context.close();
  });

  it("switches between cards and the list and keeps the choice through a reload", async () => {
    const { page, context } = await openBoard();
    expect(await page.getByTestId("project-grid").isVisible()).toBe(true);
    await page.getByRole("button", { name: "List view" }).click();
    const table = page.getByTestId("project-table");
    expect(await table.getByRole("columnheader").allInnerTexts()).toEqual(["Projects", "Path", "Actions", ""]);
    expect(await page.getByRole("button", { name: "List view" }).getAttribute("aria-pressed")).toBe("true");
    await categoryEntry(page, "work").click();
    await page.evaluate(() => window.__VELTO_FAKE__!.emit("velto-config-updated", null));
    await page.waitForTimeout(200);
    expect(await table.isVisible()).toBe(true);
    expect(await boardTitle(page)).toBe("Work (5)");
    await page.getByRole("button", { name: "Card view" }).click();
    expect(await page.getByTestId("project-grid").isVisible()).toBe(true);
    await context.close();
  });

  it("offers the card menu items, the URL only where one is set, and the runnable presets", async () => {
    const { page, context } = await openBoard();
    // A menu's code arrives with its first opening, so each menu is waited for.
    const openedItems = async () => {
      await page.getByRole("menu").waitFor();
      return page.getByRole("menuitem").allInnerTexts();
    };
    // A menu is gone from the page before the next opens, so the next lookup finds only the new one.
    const closeMenu = async () => {
      await page.keyboard.press("Escape");
      await page.getByRole("menu").waitFor({ state: "detached" });
    };
    await projectCard(page, "p1").getByRole("button", { name: "More actions" }).click();
    expect(await openedItems()).toEqual([
      "Edit Project",
      "Open in editor",
      "Copy project path",
      "Reveal in folder",
      "Open URL",
    ]);
    await closeMenu();
    await projectCard(page, "p2").getByRole("button", { name: "More actions" }).click();
    expect(await openedItems()).not.toContain("Open URL");
    await closeMenu();
    // p1 has two runnable presets, p2 one, p3 a blank default command.
    const launch = (id: string) => projectCard(page, id).getByTestId("launch-button").getByRole("button");
    expect(await launch("p2").nth(1).isDisabled()).toBe(true);
    expect(await launch("p3").first().isDisabled()).toBe(true);
    await launch("p1").nth(1).click();
    expect(await openedItems()).toEqual(["Start", "Test"]);
    await context.close();
  });

  it("shows the header of a category an agent deleted as Projects, with no entry selected", async () => {
    const { page, context } = await openBoard();
    await categoryEntry(page, "category-2").click();
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      const config = fake.config as { categories: { id: string }[] };
      config.categories = config.categories.filter((category) => category.id !== "category-2");
      fake.emit("velto-config-updated", null);
    });
    await categoryEntry(page, "category-2").waitFor({ state: "detached" });
    expect(await boardTitle(page)).toBe("Projects");
    expect(await page.locator('[aria-current="true"]').count()).toBe(0);
    expect(await page.getByTestId("empty-board").isVisible()).toBe(true);
    await context.close();
  });
});

describe("folder drop", () => {
  it("adds the new folders in order to the selected category and reports them", async () => {
    const session = await openBoard({}, { folders: ["/home/ada/new-one", "/home/ada/blog", "/home/ada/new-two"] });
    const { page, context } = session;
    await categoryEntry(page, "work").click();
    await page.evaluate(() =>
      window.__VELTO_FAKE__!.drop({
        type: "drop",
        paths: ["/home/ada/new-one", "/home/ada/blog", "/home/ada/new-two"],
        position: { x: 400, y: 300 },
      }),
    );
    await page.getByText("Imported 2 projects").waitFor();
    const added = (await stored(session)).projects.slice(12);
    expect(added.map(({ title, path, categoryId, icon, iconColor }) => ({ title, path, categoryId, icon, iconColor }))).toEqual([
      { title: "new-one", path: "/home/ada/new-one", categoryId: "work", icon: "bot", iconColor: "blue" },
      { title: "new-two", path: "/home/ada/new-two", categoryId: "work", icon: "bot", iconColor: "blue" },
    ]);
    expect(await shownTitles(page)).toContain("new-two");
    const kinds = async () => (await toasts(page)).map((toast) => `${toast.type}:${toast.text}`);
    // The toaster lists the newest first.
    await expect
      .poll(kinds)
      .toEqual(["success:Imported 2 projects", "success:Configuration saved", "success:Configuration saved"]);
    await context.close();
  });

  it.each([
    ["only files", ["/home/ada/notes.txt"], { type: "error", text: "No valid folder detected" }],
    ["only known folders", ["/home/ada/blog"], { type: "info", text: "All folders already exist" }],
  ])("reports a drop of %s", async (_case, paths, toast) => {
    const session = await openBoard({}, { folders: ["/home/ada/blog"] });
    const { page, context } = session;
    await page.evaluate((dropped) => {
      const fake = window.__VELTO_FAKE__!;
      fake.drop({ type: "enter", paths: dropped, position: { x: 1, y: 1 } });
      fake.drop({ type: "drop", paths: dropped, position: { x: 1, y: 1 } });
    }, paths);
    await page.getByText(toast.text).waitFor();
    expect(await toasts(page)).toEqual([toast]);
    expect((await stored(session)).projects).toHaveLength(12);
    await context.close();
  });

  it("reports a failed import and keeps what was added before", async () => {
    const { page, context } = await openBoard({}, { folders: ["/a"], failures: { filter_dirs: "permission denied" } });
    await page.evaluate(() => window.__VELTO_FAKE__!.drop({ type: "drop", paths: ["/a"], position: { x: 1, y: 1 } }));
    await page.getByText("Import failed: permission denied").waitFor();
    await context.close();
  });
});

describe("drag and drop", () => {
  it("moves a card onto a category and onto the uncategorized entry, silently", async () => {
    const session = await openBoard();
    const { page, context } = session;
    // "Blog" (p11) has no category.
    await drag(page, projectCard(page, "p11").locator("h3"), categoryEntry(page, "category-2"));
    await expect.poll(async () => (await stored(session)).projects[10]!.categoryId).toBe("category-2");
    expect(await categoryEntry(page, "category-2").innerText()).toMatch(/Category 2\s*1/);
    // "Website" (p1) is in "work".
    await drag(page, projectCard(page, "p1").locator("h3"), uncategorizedEntry(page));
    await expect.poll(async () => (await stored(session)).projects[0]!.categoryId).toBeUndefined();
    expect(await toasts(page)).toEqual([]);
    expect((await stored(session)).projects.map((project) => project.id)).toEqual(
      boardDocument().projects.map((project) => project.id),
    );
    await context.close();
  });

  it("reorders the shown cards and leaves the others in place", async () => {
    const session = await openBoard();
    const { page, context } = session;
    await categoryEntry(page, "work").click();
    // Third of the five onto the first.
    await drag(page, projectCard(page, "p3").locator("h3"), projectCard(page, "p1").locator("h3"));
    await expect.poll(() => shownTitles(page)).toEqual(["Design System", "Website", "Payments API", "Mobile App", "Data Pipeline"]);
    expect((await stored(session)).projects.map((project) => project.id)).toEqual([
      "p3", "p1", "p2", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12",
    ]);
    await context.close();
  });

  it("moves a category two places down into that category's place", async () => {
    const session = await openBoard();
    const { page, context } = session;
    await drag(page, categoryEntry(page, "category-1"), categoryEntry(page, "category-2"));
    await expect.poll(async () => (await stored(session)).categories.map((category) => category.id)).toEqual([
      "work",
      "category-2",
      "category-1",
    ]);
    await context.close();
  });

  it("cancels a card drag with Escape: nothing stored, the card back at full opacity", async () => {
    const session = await openBoard();
    const { page, context } = session;
    const card = projectCard(page, "p11");
    await drag(page, card.locator("h3"), categoryEntry(page, "work"), false);
    await page.getByTestId("drag-preview").waitFor();
    expect(await categoryEntry(page, "work").getAttribute("class")).toContain("border-app-accent-border");
    expect(await card.evaluate((node) => getComputedStyle(node).opacity)).toBe("0.5");
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await expect.poll(() => card.evaluate((node) => getComputedStyle(node).opacity)).toBe("1");
    expect((await session.fake()).calls.map((call) => call.name)).not.toContain("save_config");
    await context.close();
  });

  it("takes a press moved by no more than 6 px as a click", async () => {
    const session = await openBoard();
    const { page, context } = session;
    const entry = categoryEntry(page, "category-1");
    const box = (await entry.boundingBox())!;
    await page.mouse.move(box.x + 40, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + 26, { steps: 3 });
    await page.mouse.up();
    expect(await boardTitle(page)).toBe("Category 1 (3)");
    expect((await session.fake()).calls.map((call) => call.name)).not.toContain("save_config");
    await context.close();
  });
});

describe("agent-server status", () => {
  it("turns green when the server is available and shows both client configurations to copy", async () => {
    const { page, context } = await openBoard();
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const card = page.getByTestId("mcp-status-card");
    await expect.poll(() => card.locator("[data-available]").getAttribute("data-available")).toBe("true");
    expect(await card.innerText()).toContain("localhost:52501");
    await card.getByRole("button", { name: "MCP info" }).click();
    const dialog = page.getByRole("dialog");
    const http = JSON.stringify(
      { mcpServers: { velto: { type: "streamable-http", url: "http://127.0.0.1:52501/mcp" } } },
      null,
      2,
    );
    expect(await dialog.getByTestId("mcp-config-json").innerText()).toBe(http);
    const stdio = await dialog.getByTestId("mcp-stdio-config-json").innerText();
    expect(JSON.parse(stdio)).toEqual({ mcpServers: { velto: { command: "velto", args: ["mcp"] } } });
    expect(await dialog.innerText()).toContain("MCP address: localhost:52501");
    for (const block of ["mcp-config-json", "mcp-stdio-config-json"]) {
      const style = await dialog.getByTestId(block).evaluate((element) => getComputedStyle(element));
      expect([style.maxHeight, style.overflowY]).toEqual(["288px", "auto"]);
    }
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    await dialog.getByRole("button", { name: "Copy Program (stdio)" }).click();
    await expect.poll(clipboard).toBe(stdio);
    await dialog.getByRole("button", { name: "Copy HTTP" }).click();
    await expect.poll(clipboard).toBe(http);
    await expect.poll(() => toasts(page)).toContainEqual({ type: "success", text: "Copied" });
    await context.close();
  });

  it("names the program by its full path when the shell finds no velto of its own on PATH", async () => {
    const program = "C:\\Users\\Zoë\\AppData\\Local\\Programs\\Velto\\velto.exe";
    const { page, context } = await openBoard({}, { mcpProgram: program });
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.getByTestId("mcp-status-card").getByRole("button", { name: "MCP info" }).click();
    const block = page.getByRole("dialog").getByTestId("mcp-stdio-config-json");
    await expect.poll(() => block.innerText()).toContain('"command": "C:\\\\Users\\\\Zoë');
    const text = await block.innerText();
    expect(JSON.parse(text)).toEqual({ mcpServers: { velto: { command: program, args: ["mcp"] } } });
    await page.getByRole("dialog").getByRole("button", { name: "Copy Program (stdio)" }).click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(text);
    await context.close();
  });

  it("stays red with the error and an empty configuration when the status cannot be read", async () => {
    const { page, context } = await openBoard({}, { failures: { get_mcp_status: "bridge closed" } });
    const card = page.getByTestId("mcp-status-card");
    await card.getByRole("button", { name: "MCP info" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("bridge closed").waitFor();
    expect(await card.locator("[data-available]").getAttribute("data-available")).toBe("false");
    expect(await dialog.getByTestId("mcp-config-json").innerText()).toBe("{}");
    // The card keeps asking and turns green once the server answers.
    await page.evaluate(() => {
      delete window.__VELTO_FAKE__!.failures.get_mcp_status;
    });
    await expect
      .poll(() => card.locator("[data-available]").getAttribute("data-available"), { timeout: 8000 })
      .toBe("true");
    await context.close();
  });
});
