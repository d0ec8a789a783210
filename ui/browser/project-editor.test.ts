import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import type { Project } from "../state/types";
import { AppHarness, toasts } from "./support/app";
import { projectCard } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// The project editor on the fake desktop shell: what it saves, what it refuses, and its pickers.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

function editor(page: Page): Locator {
  return page.getByTestId("project-editor");
}

async function openNew(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: "New Project" }).click();
  await editor(page).waitFor();
  return editor(page);
}

async function openEdit(page: Page, projectId: string): Promise<Locator> {
  await projectCard(page, projectId).getByRole("button", { name: "Edit Project" }).click();
  await editor(page).waitFor();
  return editor(page);
}

/** The projects of the last document the fake shell was asked to save. */
async function savedProjects(session: { fake(): Promise<{ calls: { name: string; args: unknown }[] }> }): Promise<Project[]> {
  const saves = (await session.fake()).calls.filter((call) => call.name === "save_config");
  return (saves.at(-1)?.args as { config: { projects: Project[] } }).config.projects;
}

/** An agent's tool renames the first card in the fake file; the window hears of it when `heard`. */
async function agentRenamesFirstCard(page: Page, title: string, heard: boolean): Promise<void> {
  await page.evaluate(
    ({ title, heard }) => {
      const fake = window.__VELTO_FAKE__!;
      (fake.config as { projects: { title: string }[] }).projects[0]!.title = title;
      if (heard) fake.emit("velto-config-updated", null);
    },
    { title, heard },
  );
}

describe("project editor", () => {
  it("creates a card from a title and a path alone", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    const dialog = await openNew(page);
    await dialog.getByLabel("Project title").fill("Fresh");
    await dialog.getByLabel("Project path").fill("/home/ada/fresh");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    const created = (await savedProjects(session)).at(-1)!;
    expect(created).toEqual({
      id: expect.any(String),
      title: "Fresh",
      description: "",
      path: "/home/ada/fresh",
      url: "",
      icon: "bot",
      iconColor: "blue",
      presets: [{ id: created.defaultPresetId, name: "Start", command: "./start.sh" }],
      defaultPresetId: created.defaultPresetId,
    });
    await page.getByText("Fresh", { exact: true }).waitFor();
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration saved" }]);
    await context.close();
  });

  it("refuses a blank title, then a blank path, then a command without a name, saving nothing", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    const dialog = await openNew(page);
    const save = dialog.getByRole("button", { name: "Save", exact: true });
    await dialog.getByLabel("Project title").fill("   ");
    await save.click();
    await page.getByText("Project title is required").waitFor();
    await dialog.getByLabel("Project title").fill("Named");
    await save.click();
    await page.getByText("Project path is required").waitFor();
    await dialog.getByLabel("Project path").fill("/srv/named");
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByTestId("preset-row").getByPlaceholder("Example: pnpm dev").fill("make lint");
    await save.click();
    await page.getByText("Please enter the preset name").waitFor();
    expect((await session.fake()).calls.some((call) => call.name === "save_config")).toBe(false);
    await expect(editor(page).isVisible()).resolves.toBe(true);
    await context.close();
  });

  it("edits an old card: its class-name colour shows as a swatch and is stored as its name", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    // "CLI Tools" has the colour "bg-slate-900" and the icon "terminal".
    const dialog = await openEdit(page, "p8");
    await expect(dialog.locator('[data-color="blue"]').getAttribute("aria-pressed")).resolves.toBe("true");
    await expect(dialog.getByLabel("Project title").inputValue()).resolves.toBe("CLI Tools");
    await dialog.getByLabel("Project description").fill("Helpers, now described.");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    const saved = (await savedProjects(session)).find((project) => project.id === "p8")!;
    expect(saved).toMatchObject({ iconColor: "blue", icon: "terminal", categoryId: "category-1", description: "Helpers, now described." });
    await context.close();
  });

  it("filters icons by label and by value, and takes the chosen one", async () => {
    const { page, context } = await harness.open({ shell: { config: boardDocument() } });
    const dialog = await openNew(page);
    await dialog.getByTestId("project-icon-button").click();
    const picker = page.getByTestId("icon-picker");
    const filter = picker.getByPlaceholder("Filter icons");
    for (const text of ["folder open", "folder-open", "  Folder Open "]) {
      await filter.fill(text);
      await picker.locator('[data-icon="folder-open"]').waitFor();
    }
    await filter.fill("no icon is called this");
    await picker.getByText("No icons found").waitFor();
    // The keyboard reaches the grid from the filter and moves through it.
    await filter.fill("folder open");
    const focusedIcon = () => page.evaluate(() => document.activeElement?.getAttribute("data-icon"));
    await filter.press("ArrowDown");
    await expect.poll(focusedIcon).toBe("folder-open");
    await page.keyboard.press("ArrowRight");
    await expect.poll(focusedIcon).toBe("folder-open-dot");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(focusedIcon).toBe("folder-open");
    await page.keyboard.press("Enter");
    await picker.waitFor({ state: "detached" });
    await expect(dialog.getByTestId("project-icon-button").getAttribute("data-icon")).resolves.toBe("folder-open");
    await context.close();
  });

  it("takes a typed hex colour once it has six digits, and stores it in lower case", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    // "Website" is blue; merely opening the custom colour makes it the blue's hex.
    const dialog = await openEdit(page, "p1");
    await dialog.getByTestId("custom-color-button").click();
    const hex = page.getByTestId("color-picker").getByLabel("HEX color");
    await expect(hex.inputValue()).resolves.toBe("#1288E8");
    await hex.fill("abcde");
    await expect(hex.inputValue()).resolves.toBe("#ABCDE");
    await expect(hex.getAttribute("data-invalid")).resolves.not.toBeNull();
    await expect(dialog.getByTestId("project-icon-button").evaluate((node) => getComputedStyle(node).backgroundColor)).resolves.toBe(
      "rgb(18, 136, 232)",
    );
    await hex.press("End");
    await hex.press("f");
    await expect(hex.inputValue()).resolves.toBe("#ABCDEF");
    await expect(hex.getAttribute("data-invalid")).resolves.toBeNull();
    await expect(dialog.getByTestId("project-icon-button").evaluate((node) => getComputedStyle(node).backgroundColor)).resolves.toBe(
      "rgb(171, 205, 239)",
    );
    await page.keyboard.press("Escape");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    expect((await savedProjects(session)).find((project) => project.id === "p1")!.iconColor).toBe("#abcdef");
    await context.close();
  });

  it("chooses a folder with Browse, changing only the path", async () => {
    const session = await harness.open({ shell: { config: boardDocument(), dialogAnswers: ["/home/ada/elsewhere", null] } });
    const { page, context } = session;
    const dialog = await openEdit(page, "p2");
    const path = dialog.getByLabel("Project path");
    await dialog.getByRole("button", { name: "Browse" }).click();
    await expect.poll(() => path.inputValue()).toBe("/home/ada/elsewhere");
    // A cancelled choice changes nothing.
    await dialog.getByRole("button", { name: "Browse" }).click();
    await page.waitForTimeout(100);
    await expect(path.inputValue()).resolves.toBe("/home/ada/elsewhere");
    await expect(dialog.getByLabel("Project title").inputValue()).resolves.toBe("Payments API");
    expect((await session.fake()).calls.filter((call) => call.name === "shell:openDialog").map((call) => call.args)).toEqual([
      { directory: true },
      { directory: true },
    ]);
    await context.close();
  });

  it("reports a folder picker that fails", async () => {
    const { page, context } = await harness.open({
      shell: { config: boardDocument(), failures: { "shell:openDialog": "no portal" } },
    });
    const dialog = await openNew(page);
    await dialog.getByRole("button", { name: "Browse" }).click();
    await page.getByText("Failed to choose path: no portal").waitFor();
    await context.close();
  });

  it("deletes a project only when the prompt is confirmed", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    let answer = false;
    const prompts: string[] = [];
    page.on("dialog", (prompt) => {
      prompts.push(prompt.message());
      void (answer ? prompt.accept() : prompt.dismiss());
    });
    const dialog = await openEdit(page, "p3");
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => prompts).toEqual(["Delete this project?"]);
    expect((await session.fake()).calls.some((call) => call.name === "save_config")).toBe(false);
    answer = true;
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    expect((await savedProjects(session)).map((project) => project.id)).not.toContain("p3");
    await expect(projectCard(page, "p3").count()).resolves.toBe(0);
    // Newest first, as the toaster stacks them.
    await expect
      .poll(() => toasts(page))
      .toEqual([
        { type: "success", text: "Project deleted" },
        { type: "success", text: "Configuration saved" },
      ]);
    await context.close();
  });

  it("saves the card into the document it opened with, so an agent's changes meanwhile stay", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    const dialog = await openEdit(page, "p2");
    const opening = await page.evaluate(() => window.__VELTO_FAKE__!.revision());
    // One change the board has reloaded, then one it has not heard of yet.
    await agentRenamesFirstCard(page, "Renamed by an agent", true);
    await projectCard(page, "p1").getByText("Renamed by an agent").waitFor();
    await agentRenamesFirstCard(page, "Renamed again", false);

    await dialog.getByLabel("Project title").fill("Payments");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    const fake = await session.fake();
    expect(fake.calls.filter((call) => call.name === "save_config").map((call) => (call.args as { revision: string }).revision)).toEqual([
      opening,
    ]);
    const stored = (fake.config as { projects: Project[] }).projects;
    expect(stored.slice(0, 2).map((project) => project.title)).toEqual(["Renamed again", "Payments"]);
    await expect(projectCard(page, "p1").locator("h3").innerText()).resolves.toBe("Renamed again");
    await expect(projectCard(page, "p2").locator("h3").innerText()).resolves.toBe("Payments");
    await context.close();
  });

  it("brings back, edited, a card an agent deleted while it was open", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    const dialog = await openEdit(page, "p2");
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      const document = fake.config as { projects: { id: string }[] };
      document.projects = document.projects.filter((project) => project.id !== "p2");
      fake.emit("velto-config-updated", null);
    });
    await expect.poll(() => projectCard(page, "p2").count()).toBe(0);

    await dialog.getByLabel("Project title").fill("Payments");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await editor(page).waitFor({ state: "detached" });
    const stored = ((await session.fake()).config as { projects: Project[] }).projects;
    expect(stored.slice(0, 3).map((project) => project.id)).toEqual(["p1", "p2", "p3"]);
    expect(stored[1]!.title).toBe("Payments");
    await expect(projectCard(page, "p2").locator("h3").innerText()).resolves.toBe("Payments");
    await context.close();
  });

  it("keeps the dialog and its text open when the save fails", async () => {
    const { page, context } = await harness.open({
      shell: { config: boardDocument(), failures: { save_config: "磁盘已满 (os error 28)" } },
    });
    const dialog = await openEdit(page, "p1");
    await dialog.getByLabel("Project title").fill("Renamed");
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Save failed: 磁盘已满 (os error 28)").waitFor();
    await expect(dialog.getByLabel("Project title").inputValue()).resolves.toBe("Renamed");
    await expect(projectCard(page, "p1").locator("h3").innerText()).resolves.toBe("Website");
    await context.close();
  });
});
