import { inject } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { installFakeShell, type FakeShellControl, type FakeShellOptions } from "../../shell/fake";
import { launchChromium } from "./browser";
import { seedPath, serveDist, type StaticServer } from "./server";

export interface OpenOptions {
  /** Installs the fake desktop shell with these options before the page's script runs. */
  shell?: FakeShellOptions;
  /** Text put under "velto:web-config" before the page loads. */
  storage?: string;
  /** Pretends to be Windows, with this platformVersion client hint (none when null). */
  windows?: { platformVersion: string | null };
  /** Asset files (a glob) whose loading fails, as a broken installation's would. */
  failingAssets?: string;
  /**
   * Scripts run before the page's own, after the fake shell: with `shell`, a stand-in for a
   * native side can take the fake shell over and put a real bridge script in its place.
   */
  initScripts?: string[];
  /**
   * How a stand-in for a native side starts the page: `register` adds the fake shell and
   * `initScripts` (as the window registers its bridge script, which only documents made after
   * the registration run) and `navigate` loads the page. By default the scripts are registered,
   * then the page loads.
   */
  startUp?: (register: () => Promise<void>, navigate: () => Promise<void>) => Promise<void>;
}

export interface AppSession {
  page: Page;
  context: BrowserContext;
  warnings: string[];
  /** Reads the fake shell's state inside the page. */
  fake(): Promise<FakeShellControl>;
  /** The computed value of a custom property on the root element. */
  rootProperty(name: string): Promise<string>;
}

/** One browser and one server per test file; each test opens the app in a fresh context. */
export class AppHarness {
  private browser: Browser | undefined;
  private server: StaticServer | undefined;

  async start(): Promise<void> {
    this.server = await serveDist(inject("distDir"));
    this.browser = await launchChromium();
  }

  async stop(): Promise<void> {
    await this.browser?.close();
    await this.server?.close();
  }

  async open(options: OpenOptions = {}): Promise<AppSession> {
    const context = await this.browser!.newContext();
    const page = await context.newPage();
    const warnings: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "warning") warnings.push(message.text());
    });
    if (options.windows) await context.addInitScript(pretendWindows, options.windows);
    if (options.failingAssets) await context.route(options.failingAssets, (route) => route.abort());
    const register = async () => {
      if (options.shell) await context.addInitScript(installFakeShell, options.shell);
      for (const content of options.initScripts ?? []) await context.addInitScript({ content });
    };
    const navigate = async () => {
      if (options.storage !== undefined) {
        await page.goto(this.server!.url + seedPath);
        await page.evaluate((text) => localStorage.setItem("velto:web-config", text), options.storage);
      }
      await page.goto(this.server!.url + "/");
    };
    const startUp = options.startUp ?? (async (registerScripts, navigateToPage) => {
      await registerScripts();
      await navigateToPage();
    });
    await startUp(register, navigate);
    await page.locator("#root > *").first().waitFor();
    return {
      page,
      context,
      warnings,
      fake: () => page.evaluate(() => JSON.parse(JSON.stringify(window.__VELTO_FAKE__)) as FakeShellControl),
      rootProperty: (name) =>
        page.evaluate((property) => getComputedStyle(document.documentElement).getPropertyValue(property).trim(), name),
    };
  }
}

// Runs inside the page before its script: self-contained for the same reason as the fake shell.
function pretendWindows({ platformVersion }: { platformVersion: string | null }) {
  Object.defineProperty(Navigator.prototype, "platform", { get: () => "Win32" });
  const hints =
    platformVersion === null
      ? undefined
      : { getHighEntropyValues: async () => ({ platform: "Windows", platformVersion }) };
  Object.defineProperty(Navigator.prototype, "userAgentData", { get: () => hints });
}

/** Texts of the toasts on screen, with their kind. */
export async function toasts(page: Page): Promise<{ type: string | null; text: string }[]> {
  return page.locator("[data-sonner-toast]").evaluateAll((nodes) =>
    nodes.map((node) => ({ type: node.getAttribute("data-type"), text: (node.textContent ?? "").trim() })),
  );
}
