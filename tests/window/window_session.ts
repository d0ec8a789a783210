import { spawn, type ChildProcess } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { Builder, Capabilities, type WebDriver } from "selenium-webdriver";

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The build under test: VELTO_BUILD_DIR when set, else the release build of scripts/build.
export const buildFolder = process.env["VELTO_BUILD_DIR"] ?? path.join(repository, "build/release");
export const veltoBinary = path.join(buildFolder, "velto");
export const dragSourceBinary = path.join(buildFolder, "tests/window/velto_drag_source");

// The fonts the window may see: a few faces of two families, regular and bold of one.
const testFonts = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"];
const systemFontFolder = "/usr/share/fonts/truetype/dejavu";

// Everything the windows of one test run share: an X server of their own, WebKitWebDriver, and
// a temporary home with the configuration folder and a fontconfig set-up that knows only the
// test fonts. Every window takes its agent port from the system, so a Velto the user is running
// is never disturbed.
export interface WindowLab {
  root: string;
  env: NodeJS.ProcessEnv;
  configFile: string;
  // A window of `binary` (Velto unless told otherwise) started by the driver with `args`;
  // `browserName` is the name the program gives its automation sessions.
  open(binary?: string, args?: string[], browserName?: string): Promise<WebDriver>;
  // The processes the driver has started: the open windows.
  windowProcesses(): Promise<number[]>;
  stop(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolve(typeof address === "object" && address ? address.port : 0));
    });
  });
}

function exited(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once("exit", () => resolve()));
}

async function startXvfb(screen: string): Promise<{ child: ChildProcess; display: string }> {
  // -displayfd picks a free display number and writes it to the pipe once the server is ready.
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${screen}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "inherit", "pipe"],
  });
  const display = await new Promise<string>((resolve, reject) => {
    let text = "";
    child.stdio[3]!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    child.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
    child.once("error", reject);
  });
  return { child, display };
}

async function waitForDriver(url: string, driver: ChildProcess): Promise<void> {
  for (let attempt = 0; attempt < 100; ++attempt) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    try {
      const answer = await fetch(`${url}/status`);
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

export async function childrenOf(pid: number): Promise<number[]> {
  const found: number[] = [];
  for (const task of await readdir(`/proc/${pid}/task`).catch(() => [])) {
    const text = await readFile(`/proc/${pid}/task/${task}/children`, "utf8").catch(() => "");
    found.push(...text.split(" ").filter(Boolean).map(Number));
  }
  return found;
}

// A fontconfig set-up that knows only the test fonts; returns its configuration file.
async function testFontconfig(root: string): Promise<string> {
  const fonts = path.join(root, "fonts");
  await mkdir(fonts);
  for (const font of testFonts) await copyFile(path.join(systemFontFolder, font), path.join(fonts, font));
  const fontconfigFile = path.join(root, "fonts.conf");
  await writeFile(
    fontconfigFile,
    `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n` +
      `<fontconfig>\n  <dir>${fonts}</dir>\n  <cachedir>${path.join(root, "font-cache")}</cachedir>\n</fontconfig>\n`,
  );
  return fontconfigFile;
}

// With `systemFonts` the windows see the machine's own fonts (for figures), else the test fonts;
// `env` adds to or overrides the windows' environment; `screen` is the X server's screen size
// (1920x1080 unless told).
export async function startWindowLab(
  options: { systemFonts?: boolean; env?: NodeJS.ProcessEnv; screen?: string } = {},
): Promise<WindowLab> {
  const root = await mkdtemp(path.join(tmpdir(), "velto-window-"));

  const xvfb = await startXvfb(options.screen ?? "1920x1080");
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: xvfb.display,
    HOME: root,
    XDG_CONFIG_HOME: path.join(root, "config"),
    XDG_CACHE_HOME: path.join(root, "cache"),
    XDG_DATA_HOME: path.join(root, "data"),
    ...(options.systemFonts ? {} : { FONTCONFIG_FILE: await testFontconfig(root) }),
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    VELTO_TEST_AGENT_PORT: "0",
    ...options.env,
  };
  delete env["WAYLAND_DISPLAY"];
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
  const driverUrl = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(driverUrl, driver);
  } catch (error) {
    driver.kill();
    xvfb.child.kill();
    throw error;
  }

  // Should the test process end without its after() hooks, the X server and driver end with it.
  const endChildren = () => {
    driver.kill();
    xvfb.child.kill();
  };
  process.once("exit", endChildren);

  return {
    root,
    env,
    configFile: path.join(root, "config", "com.velto.app", "velto.json"),
    async open(binary = veltoBinary, args = ["--automation"], browserName = "Velto") {
      const capabilities = new Capabilities();
      capabilities.set("browserName", browserName);
      capabilities.set("webkitgtk:browserOptions", { binary, args });
      return new Builder().usingServer(driverUrl).withCapabilities(capabilities).build();
    },
    windowProcesses: () => childrenOf(driver.pid!),
    async stop() {
      process.off("exit", endChildren);
      driver.kill();
      await exited(driver);
      xvfb.child.kill();
      await exited(xvfb.child);
      await rm(root, { recursive: true, force: true });
    },
  };
}
