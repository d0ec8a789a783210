import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import type { AppConfig } from "../state/types";
import { AppHarness, toasts, type AppSession, type OpenOptions } from "./support/app";
import { boardTitle } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// The settings dialog, mostly on the fake desktop shell: what it saves and when, its file
// dialogs, and what it leaves alone.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

function settings(page: Page): Locator {
  return page.getByTestId("settings-dialog");
}

async function openSettings(options: OpenOptions): Promise<AppSession & { dialog: Locator }> {
  const session = await harness.open(options);
  await session.page.getByRole("button", { name: /^(Settings|设置)$/ }).click();
  await settings(session.page).waitFor();
  return { ...session, dialog: settings(session.page) };
}

async function showTab(dialog: Locator, name: string): Promise<void> {
  await dialog.getByRole("tab", { name }).click();
}

async function calls(session: AppSession, name: string): Promise<unknown[]> {
  return (await session.fake()).calls.filter((call) => call.name === name).map((call) => call.args);
}

async function savedDocuments(session: AppSession): Promise<AppConfig[]> {
  return ((await calls(session, "save_config")) as { config: AppConfig }[]).map((args) => args.config);
}

async function storedTitle(session: AppSession, index: number): Promise<string | undefined> {
  return ((await session.fake()).config as AppConfig).projects[index]?.title;
}

async function rowNames(dialog: Locator, testId: string): Promise<string[]> {
  return dialog.getByTestId(testId).locator("div.font-medium").allInnerTexts();
}

async function defaultRow(dialog: Locator, testId: string): Promise<string> {
  return dialog.locator(`[data-testid="${testId}"][data-default="true"] div.font-medium`).innerText();
}

/** A board with no editors and only a custom terminal, as an older document may have it. */
function customTerminalDocument(overrides: Record<string, unknown> = {}) {
  return boardDocument({
    terminals: [{ id: "kitty", name: "kitty", kind: "custom", command: "/usr/bin/kitty" }],
    defaultTerminalId: "kitty",
    terminal: { kind: "custom", command: "/usr/bin/kitty" },
    ...overrides,
  });
}

describe("settings dialog", () => {
  it("speaks the chosen language at once, while the board keeps its own until saved", async () => {
    const session = await openSettings({ shell: { config: boardDocument() } });
    const { page, context, dialog } = session;
    await expect(boardTitle(page)).resolves.toBe("All Projects (12)");
    await dialog.getByRole("combobox", { name: "Language" }).click();
    await page.getByRole("option", { name: "Chinese" }).click();
    await dialog.getByRole("tab", { name: "编辑器" }).waitFor();
    await expect(dialog.getByRole("heading", { name: "设置" }).count()).resolves.toBe(1);
    await expect(dialog.getByRole("combobox", { name: "界面语言" }).innerText()).resolves.toBe("中文");
    await expect(boardTitle(page)).resolves.toBe("All Projects (12)");
    await expect(page.getByText("New Project", { exact: true }).count()).resolves.toBe(1);

    await dialog.getByRole("button", { name: "保存", exact: true }).click();
    await settings(page).waitFor({ state: "detached" });
    await expect.poll(() => boardTitle(page)).toBe("全部项目（12）");
    expect((await savedDocuments(session)).at(-1)!.appearance.language).toBe("zh-CN");
    // The confirmation speaks the language just applied; the save itself says nothing.
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "设置已应用" }]);
    await context.close();
  });

  it.each([
    ["Escape", (page: Page) => page.keyboard.press("Escape")],
    ["the × button", (page: Page) => settings(page).getByRole("button", { name: "Cancel" }).click()],
  ])("discards every edit when closed with %s", async (_way, close) => {
    const session = await openSettings({ shell: { config: boardDocument(), dialogAnswers: ["/usr/bin/nvim"] } });
    const { page, context, dialog } = session;
    await dialog.getByRole("button", { name: "Choose Violet background" }).click();
    await showTab(dialog, "Editors");
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByRole("button", { name: "Choose", exact: true }).first().click();
    await expect.poll(() => rowNames(dialog, "editor-row")).toEqual(["nvim", "Zed", "VS Code", "Cursor"]);
    await close(page);
    await settings(page).waitFor({ state: "detached" });
    expect(await calls(session, "save_config")).toEqual([]);
    await expect(session.rootProperty("--app-accent")).resolves.toBe("#1288e8");

    // Opened again, the dialog starts from the held document, not from the discarded copy.
    await page.getByRole("button", { name: "Settings" }).click();
    await expect(dialog.getByRole("button", { name: "Choose Blue background" }).getAttribute("aria-pressed")).resolves.toBe("true");
    await showTab(dialog, "Editors");
    await expect(rowNames(dialog, "editor-row")).resolves.toEqual(["Zed", "VS Code", "Cursor"]);
    await context.close();
  });

  it("adds editors through the file dialog, the first one becoming the default, and deletes them", async () => {
    const session = await openSettings({
      shell: {
        config: boardDocument({ editors: [{ id: "vim", name: "Vim", command: "/usr/bin/vim", args: [] }], defaultEditorId: "vim" }),
        dialogAnswers: [null, "C:\\Program Files\\Microsoft VS Code\\Code.exe", "/opt/helix/hx"],
      },
    });
    const { page, context, dialog } = session;
    await showTab(dialog, "Editors");
    await dialog.getByRole("button", { name: "Delete editor" }).click();
    await expect.poll(() => rowNames(dialog, "editor-row")).toEqual([]);

    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    const addRow = dialog.getByTestId("add-row");
    // A cancelled choice adds nothing and leaves the row open for another try.
    await addRow.getByRole("button", { name: "Choose" }).click();
    await expect.poll(async () => (await calls(session, "shell:openDialog")).length).toBe(1);
    await page.waitForTimeout(100);
    await expect(rowNames(dialog, "editor-row")).resolves.toEqual([]);
    await addRow.getByRole("button", { name: "Choose" }).click();
    await expect.poll(() => rowNames(dialog, "editor-row")).toEqual(["VS Code"]);
    await expect(defaultRow(dialog, "editor-row")).resolves.toBe("VS Code");
    await expect(addRow.count()).resolves.toBe(0);

    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await addRow.getByRole("button", { name: "Choose" }).click();
    await expect.poll(() => rowNames(dialog, "editor-row")).toEqual(["hx", "VS Code"]);
    await expect(defaultRow(dialog, "editor-row")).resolves.toBe("VS Code");
    expect(await calls(session, "shell:openDialog")).toEqual([{}, {}, {}]);

    await dialog.getByRole("button", { name: "Apply Changes" }).click();
    await expect.poll(async () => (await savedDocuments(session)).length).toBe(1);
    const saved = (await savedDocuments(session))[0]!;
    expect(saved.editors).toEqual([
      { id: expect.any(String), name: "hx", command: "/opt/helix/hx", args: ["{path}"] },
      { id: saved.defaultEditorId, name: "VS Code", command: "C:\\Program Files\\Microsoft VS Code\\Code.exe", args: ["{path}"] },
    ]);

    // Deleting the default hands it to the first editor left; deleting the last leaves none.
    await dialog.getByTestId("editor-row").nth(1).getByRole("button", { name: "Delete editor" }).click();
    await expect.poll(() => defaultRow(dialog, "editor-row")).toBe("hx");
    await dialog.getByRole("button", { name: "Delete editor" }).click();
    await expect.poll(() => rowNames(dialog, "editor-row")).toEqual([]);
    await dialog.getByRole("button", { name: "Apply Changes" }).click();
    await expect.poll(async () => (await savedDocuments(session)).length).toBe(2);
    const emptied = (await savedDocuments(session))[1]!;
    expect(emptied.editors).toEqual([]);
    expect(emptied.defaultEditorId ?? null).toBeNull();
    await context.close();
  });

  it("adds a custom terminal, and deleting the default one hands the default to the system terminal", async () => {
    const session = await openSettings({ shell: { config: boardDocument(), dialogAnswers: ["/usr/bin/wezterm"] } });
    const { context, dialog } = session;
    await showTab(dialog, "Terminals");
    await expect(rowNames(dialog, "terminal-row")).resolves.toEqual(["System default terminal"]);
    await expect(dialog.getByTestId("terminal-row").getByRole("button", { name: /Choose|Delete terminal/ }).count()).resolves.toBe(0);
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByTestId("add-row").getByRole("button", { name: "Choose" }).click();
    await expect.poll(() => rowNames(dialog, "terminal-row")).toEqual(["wezterm", "System default terminal"]);
    await expect(dialog.getByTestId("terminal-row").first().innerText()).resolves.toContain("/usr/bin/wezterm");
    await expect(defaultRow(dialog, "terminal-row")).resolves.toBe("System default terminal");

    await dialog.getByTestId("terminal-row").first().getByRole("button", { name: "Set as default terminal" }).click();
    await expect.poll(() => defaultRow(dialog, "terminal-row")).toBe("wezterm");
    await dialog.getByRole("button", { name: "Apply Changes" }).click();
    await expect.poll(async () => (await savedDocuments(session)).length).toBe(1);
    expect((await savedDocuments(session))[0]).toMatchObject({
      terminals: [
        { name: "wezterm", kind: "custom", command: "/usr/bin/wezterm" },
        { id: "system", kind: "system", command: "" },
      ],
      terminal: { kind: "custom", command: "/usr/bin/wezterm" },
    });

    await dialog.getByRole("button", { name: "Delete terminal" }).click();
    await expect.poll(() => rowNames(dialog, "terminal-row")).toEqual(["System default terminal"]);
    await expect(defaultRow(dialog, "terminal-row")).resolves.toBe("System default terminal");
    await context.close();
  });

  it("reports a file dialog that cannot be shown, changing no list", async () => {
    const { page, context, dialog } = await openSettings({
      shell: { config: boardDocument(), failures: { "shell:openDialog": "no portal" } },
    });
    await showTab(dialog, "Editors");
    await dialog.getByTestId("editor-row").first().getByRole("button", { name: "Choose" }).click();
    await page.getByText("Failed to choose executable: no portal").waitFor();
    await expect(rowNames(dialog, "editor-row")).resolves.toEqual(["Zed", "VS Code", "Cursor"]);
    await context.close();
  });

  it("on Windows offers only the two built-in terminals, with nothing to add, choose or delete", async () => {
    const { context, dialog } = await openSettings({ shell: { config: boardDocument() }, windows: { platformVersion: "15.0.0" } });
    await showTab(dialog, "Editors");
    await expect(dialog.getByTestId("editor-row").count()).resolves.toBe(0);
    await showTab(dialog, "Terminals");
    await expect(rowNames(dialog, "terminal-row")).resolves.toEqual(["Command Prompt", "PowerShell"]);
    for (const row of await dialog.getByTestId("terminal-row").all()) {
      await expect(row.innerText()).resolves.toContain("Windows Terminal");
    }
    await expect(dialog.getByRole("button", { name: /^(Add|Choose|Delete terminal)$/ }).count()).resolves.toBe(0);
    await context.close();
  });

  it("applies silently: proposed editors, the system terminal, a derived terminal", async () => {
    const session = await openSettings({ shell: { config: customTerminalDocument() } });
    const { page, context, dialog } = session;
    // Opening the custom colour turns the blue preset into its hex, picked or not.
    await dialog.getByTestId("custom-theme-color").click();
    await page.getByTestId("color-picker").waitFor();
    await page.keyboard.press("Escape");
    // An agent's change while the dialog is open is kept by the apply.
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      const document = fake.config as { projects: { title: string }[] };
      document.projects[0]!.title = "Renamed by an agent";
      fake.emit("velto-config-updated", null);
    });
    await page.getByText("Renamed by an agent").waitFor();

    await dialog.getByRole("button", { name: "Apply Changes" }).click();
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Settings applied" }]);
    const [saved] = await savedDocuments(session);
    expect(saved).toMatchObject({
      editors: [
        { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
        { id: "code", name: "VS Code", command: "code", args: ["{path}"] },
        { id: "cursor", name: "Cursor", command: "cursor", args: ["{path}"] },
      ],
      defaultEditorId: "zed",
      terminals: [
        { id: "system", name: "系统默认终端", kind: "system", command: "" },
        { id: "kitty", name: "kitty", kind: "custom", command: "/usr/bin/kitty" },
      ],
      defaultTerminalId: "kitty",
      terminal: { kind: "custom", command: "/usr/bin/kitty" },
      appearance: { themeColor: "#1288e8" },
    });
    expect(await storedTitle(session, 0)).toBe("Renamed by an agent");
    await expect(settings(page).isVisible()).resolves.toBe(true);
    await context.close();
  });

  it("keeps an agent's changes made while it was open: its copy goes with the revision it opened with", async () => {
    const session = await openSettings({ shell: { config: boardDocument() } });
    const { page, context, dialog } = session;
    const opening = await page.evaluate(() => window.__VELTO_FAKE__!.revision());
    // One change the board has reloaded, then one it has not heard of yet.
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      (fake.config as { projects: { title: string }[] }).projects[0]!.title = "Renamed by an agent";
      fake.emit("velto-config-updated", null);
    });
    await page.getByText("Renamed by an agent").waitFor();
    await page.evaluate(() => {
      const projects = (window.__VELTO_FAKE__!.config as { projects: { id: string; title: string }[] }).projects;
      projects[0]!.title = "Renamed again";
      projects.push({ ...projects[0]!, id: "agent-made", title: "Made by an agent" });
    });

    await dialog.getByRole("button", { name: "Choose Violet background" }).click();
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await settings(page).waitFor({ state: "detached" });
    const saves = (await calls(session, "save_config")) as { revision: string }[];
    expect(saves.map((save) => save.revision)).toEqual([opening]);
    expect(await storedTitle(session, 0)).toBe("Renamed again");
    expect(await storedTitle(session, 12)).toBe("Made by an agent");
    expect(((await session.fake()).config as AppConfig).appearance.themeColor).toBe("violet");
    // The board shows the document as written, without waiting for the agent's event.
    await page.getByText("Renamed again").waitFor();
    await expect.poll(() => boardTitle(page)).toBe("All Projects (13)");
    await expect(session.rootProperty("--app-accent")).resolves.toBe("#8257f4");
    await context.close();
  });

  it("stays open with its copy when applying fails, and saves it on the next try", async () => {
    const session = await openSettings({ shell: { config: boardDocument(), failures: { save_config: "磁盘已满 (os error 28)" } } });
    const { page, context, dialog } = session;
    const errors: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    await dialog.getByRole("button", { name: "Choose Violet background" }).click();
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Save failed: 磁盘已满 (os error 28)").waitFor();
    await expect(settings(page).isVisible()).resolves.toBe(true);
    expect(errors.some((text) => text.includes("磁盘已满"))).toBe(true);
    expect((await toasts(page)).map((toast) => toast.text)).not.toContain("Settings applied");

    await page.evaluate(() => {
      delete window.__VELTO_FAKE__!.failures.save_config;
    });
    await dialog.getByRole("button", { name: "Save", exact: true }).click();
    await settings(page).waitFor({ state: "detached" });
    expect((await savedDocuments(session)).at(-1)!.appearance.themeColor).toBe("violet");
    await expect(session.rootProperty("--app-accent")).resolves.toBe("#8257f4");
    await context.close();
  });

  it("counts what the dialog holds, and sizes exactly the document that applying saves", async () => {
    const session = await openSettings({
      shell: { config: boardDocument({ projects: [] }), dialogAnswers: ["/usr/bin/nvim"] },
    });
    const { context, dialog } = session;
    const sizeText = () => dialog.getByTestId("size-card").getByTestId(/statistic-(value|unit)/).allInnerTexts();
    const count = (testId: string) => dialog.getByTestId(testId).getByTestId("statistic-value").innerText();
    await showTab(dialog, "Backup");
    await expect(count("projects-card")).resolves.toBe("0");
    await expect(count("editors-card")).resolves.toBe("3");
    await expect(count("terminals-card")).resolves.toBe("1");
    const [before, unit] = await sizeText();
    expect(unit).toBe("B");

    await showTab(dialog, "General");
    await dialog.getByRole("button", { name: "Choose Violet background" }).click();
    await showTab(dialog, "Backup");
    await expect(sizeText()).resolves.toEqual([String(Number(before) + "violet".length - "blue".length), "B"]);

    await showTab(dialog, "Editors");
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByTestId("add-row").getByRole("button", { name: "Choose" }).click();
    await dialog.getByText("nvim", { exact: true }).waitFor();
    await showTab(dialog, "Backup");
    await expect(count("editors-card")).resolves.toBe("4");
    const [shown] = await sizeText();

    await dialog.getByRole("button", { name: "Apply Changes" }).click();
    await expect.poll(async () => (await savedDocuments(session)).length).toBe(1);
    const [saved] = await savedDocuments(session);
    expect(Number(shown)).toBe(new TextEncoder().encode(JSON.stringify(saved)).length);
    await context.close();
  });

  const browserMode: OpenOptions = { storage: JSON.stringify(boardDocument()) };
  const refusing = (path: string, command: string, error: string): OpenOptions => ({
    shell: { config: boardDocument(), dialogAnswers: [path], failures: { [command]: error } },
  });
  it.each([
    ["export outside the shell", browserMode, "Export Config", /^Export failed: .+/],
    ["import outside the shell", browserMode, "Import Config", /^Import failed: .+/],
    [
      "an export the native side refuses",
      refusing("/root/x.json", "export_config", "无法写入导出文件: Permission denied (os error 13)"),
      "Export Config",
      /^Export failed: 无法写入导出文件: Permission denied \(os error 13\)$/,
    ],
    [
      "an import the native side refuses",
      refusing("/tmp/bad.json", "import_config", "配置文件解析失败: expected value at line 1 column 1"),
      "Import Config",
      /^Import failed: 配置文件解析失败: expected value at line 1 column 1$/,
    ],
  ] as const)("reports %s and stays open", async (_case, options, button, message) => {
    const session = await openSettings(options);
    const { page, context, dialog } = session;
    await showTab(dialog, "Backup");
    await dialog.getByRole("button", { name: button }).click();
    await expect.poll(() => toasts(page)).toEqual([{ type: "error", text: expect.stringMatching(message) }]);
    await expect(settings(page).isVisible()).resolves.toBe(true);
    if ("shell" in options) expect(await calls(session, "load_config_with_revision")).toHaveLength(1);
    await context.close();
  });

  it("exports to the chosen file under a name with the time, and does nothing when cancelled", async () => {
    const session = await openSettings({ shell: { config: boardDocument(), dialogAnswers: [null, "/home/ada/backup.json"] } });
    const { page, context, dialog } = session;
    await showTab(dialog, "Backup");
    const exportButton = dialog.getByRole("button", { name: "Export Config" });
    await exportButton.click();
    await expect.poll(async () => (await calls(session, "shell:saveDialog")).length).toBe(1);
    const before = Math.floor(Date.now() / 1000);
    await exportButton.click();
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration exported" }]);
    const after = Math.floor(Date.now() / 1000);
    const [, second] = (await calls(session, "shell:saveDialog")) as { defaultName: string; filters: unknown }[];
    expect(second!.filters).toEqual([{ name: "JSON", extensions: ["json"] }]);
    const seconds = Number(/^velto-config-(\d+)\.json$/.exec(second!.defaultName)?.[1]);
    expect(seconds).toBeGreaterThanOrEqual(before);
    expect(seconds).toBeLessThanOrEqual(after);
    expect(await calls(session, "export_config")).toEqual([{ targetPath: "/home/ada/backup.json" }]);
    await expect(settings(page).isVisible()).resolves.toBe(true);
    await context.close();
  });

  it("imports a file, reloads the document and closes without applying its own edits", async () => {
    const session = await openSettings({ shell: { config: boardDocument(), dialogAnswers: ["/home/ada/backup.json"] } });
    const { page, context, dialog } = session;
    await dialog.getByRole("button", { name: "Choose Violet background" }).click();
    // What the import wrote to the file, seen by the board only once the document is reloaded.
    await page.evaluate(() => {
      const document = window.__VELTO_FAKE__!.config as { projects: { title: string }[] };
      document.projects[0]!.title = "From the backup";
    });
    await showTab(dialog, "Backup");
    await dialog.getByRole("button", { name: "Import Config" }).click();
    await settings(page).waitFor({ state: "detached" });
    await page.getByText("From the backup").waitFor();
    await expect.poll(() => toasts(page)).toEqual([{ type: "success", text: "Configuration imported" }]);
    const fake = await session.fake();
    expect(fake.calls.filter((call) => call.name === "shell:openDialog").map((call) => call.args)).toEqual([
      { filters: [{ name: "JSON", extensions: ["json"] }] },
    ]);
    expect(await calls(session, "import_config")).toEqual([{ sourcePath: "/home/ada/backup.json" }]);
    const names = fake.calls.map((call) => call.name);
    expect(names.lastIndexOf("load_config_with_revision")).toBeGreaterThan(names.indexOf("import_config"));
    expect(await calls(session, "save_config")).toEqual([]);
    await expect(session.rootProperty("--app-accent")).resolves.toBe("#1288e8");
    await context.close();
  });

  it("keeps the two built-in fonts when the installed ones cannot be listed, saying why only in the console", async () => {
    const { page, context } = await harness.open({
      shell: { config: boardDocument(), failures: { list_installed_font_families: "fontconfig failed" } },
    });
    const errors: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    await page.getByRole("button", { name: "Settings" }).click();
    await expect.poll(() => errors).toEqual([expect.stringMatching(/^读取系统字体列表失败 fontconfig failed/)]);
    await settings(page).getByRole("combobox", { name: "UI Font" }).click();
    await expect(page.getByRole("option").allInnerTexts()).resolves.toEqual(["Geist", "System font"]);
    await expect(toasts(page)).resolves.toEqual([]);
    await context.close();
  });

  it("shows the agent set-up to copy, naming the program as agents can find it", async () => {
    const program = "/home/me/src/velto/build/release/velto";
    const { page, context, dialog } = await openSettings({ shell: { config: boardDocument(), mcpProgram: program } });
    await showTab(dialog, "MCP");
    const http = dialog.getByTestId("settings-mcp-config-json");
    await expect.poll(() => http.innerText()).toContain("streamable-http");
    expect(JSON.parse(await http.innerText())).toEqual({
      mcpServers: { velto: { type: "streamable-http", url: "http://127.0.0.1:52501/mcp" } },
    });
    const stdio = dialog.getByTestId("settings-mcp-stdio-config-json");
    await expect.poll(async () => JSON.parse((await stdio.innerText()) || "null")).toEqual({
      mcpServers: { velto: { command: program, args: ["mcp"] } },
    });
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await dialog.getByRole("button", { name: "Copy Program (stdio)" }).click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(await stdio.innerText());
    await context.close();
  });

  it("shows the agent server's status and the version, asked for once per opening", async () => {
    const session = await openSettings({ shell: { config: boardDocument() } });
    const { page, context, dialog } = session;
    await showTab(dialog, "MCP");
    await expect.poll(() => dialog.getByTestId("settings-mcp-card").innerText()).toContain("Available");
    await showTab(dialog, "About");
    await dialog.getByText("Velto Version 1.0.1").waitFor();
    const versionCalls = async () => (await calls(session, "shell:getVersion")).length;
    const fontCalls = async () => (await calls(session, "list_installed_font_families")).length;
    expect([await versionCalls(), await fontCalls()]).toEqual([1, 1]);
    await page.keyboard.press("Escape");
    await settings(page).waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Settings" }).click();
    await settings(page).waitFor();
    await expect.poll(async () => [await versionCalls(), await fontCalls()]).toEqual([2, 2]);
    await context.close();
  });
});
