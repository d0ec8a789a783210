import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { AppConfig } from "../state/types";
import { AppHarness, toasts, type AppSession } from "./support/app";
import { boardDocument } from "./support/boardDocument";

// Launching from agents, as the page sees it: the switch in the agent server tab that allows it
// (kept in the document only while on), and the toast each agent's launch brings.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

async function savedDocuments(session: AppSession): Promise<AppConfig[]> {
  return (await session.fake()).calls
    .filter((call) => call.name === "save_config")
    .map((call) => (call.args as { config: AppConfig }).config);
}

async function setAgentLaunch(page: Page, tab: string, save: string, on: boolean): Promise<void> {
  await page.getByRole("button", { name: /^(Settings|设置)$/ }).click();
  const dialog = page.getByTestId("settings-dialog");
  await dialog.getByRole("tab", { name: tab }).click();
  const toggle = dialog.getByTestId("allow-agent-launch");
  expect(await toggle.getAttribute("aria-checked")).toBe(String(!on));
  await toggle.click();
  expect(await toggle.getAttribute("aria-checked")).toBe(String(on));
  await dialog.getByRole("button", { name: save, exact: true }).click();
  await dialog.waitFor({ state: "detached" });
}

describe("launching from agents", () => {
  it("is off until the user turns it on, and leaves the document as it was once off again", async () => {
    const session = await harness.open({ shell: { config: boardDocument() } });
    const { page, context } = session;
    await page.getByRole("button", { name: "Settings" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByRole("tab", { name: "MCP" }).click();
    // The switch is named by its label and explained by its hint.
    const toggle = dialog.getByRole("switch", { name: "Let agents launch projects" });
    await expect(toggle.getAttribute("aria-checked")).resolves.toBe("false");
    await expect(dialog.getByText(/agents can run your cards' launch commands/).count()).resolves.toBe(1);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await setAgentLaunch(page, "MCP", "Save", true);
    await expect.poll(async () => (await savedDocuments(session)).at(-1)?.mcp).toEqual({ allowAgentLaunch: true });
    await setAgentLaunch(page, "MCP", "Save", false);
    await expect.poll(async () => (await savedDocuments(session)).length).toBe(2);
    expect((await savedDocuments(session)).at(-1)).not.toHaveProperty("mcp");
    await context.close();
  });

  it("speaks Chinese in a Chinese window", async () => {
    const session = await harness.open({
      shell: { config: boardDocument({ appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "dark", language: "zh-CN" } }) },
    });
    const { page, context } = session;
    await setAgentLaunch(page, "MCP", "保存", true);
    await page.getByRole("button", { name: "设置" }).click();
    const dialog = page.getByTestId("settings-dialog");
    await dialog.getByRole("tab", { name: "MCP" }).click();
    const toggle = dialog.getByRole("switch", { name: "允许代理启动项目" });
    await expect(toggle.getAttribute("aria-checked")).resolves.toBe("true");
    await context.close();
  });

  it.each([
    ["en-US", "An agent launched Dev of Site: npm run {title} dev"],
    ["zh-CN", "智能体启动了 Site 的 Dev：npm run {title} dev"],
  ] as const)("shows each agent's launch with the card, the preset and the command (%s)", async (language, text) => {
    const session = await harness.open({
      shell: { config: boardDocument({ appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language } }) },
    });
    const { page, context } = session;
    await page.getByRole("button", { name: /^(Settings|设置)$/ }).waitFor();
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      fake.emit("velto-agent-launched", { projectId: "p1", title: "Site", preset: "Dev", command: "npm run {title} dev" });
      // Anything but a launch's payload shows nothing.
      fake.emit("velto-agent-launched", { projectId: "p1" });
    });
    await expect.poll(() => toasts(page)).toEqual([{ type: "info", text }]);
    await context.close();
  });
});
