import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmod, mkdir, mkdtemp, readFile, readdir, rename, rm, stat, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { By, Key, until, type WebDriver } from "selenium-webdriver";

import { childrenOf, dragSourceBinary, startWindowLab, type WindowLab } from "./window_session.ts";

type Settled = { ok: true; value: unknown } | { ok: false; error: unknown };

// Runs an async function body in the page with `args` bound, and reports how it settled.
async function inPage(driver: WebDriver, body: string, ...args: unknown[]): Promise<Settled> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     (async () => { ${body} })().then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error }));`,
    ...args,
  );
}

async function invoke(driver: WebDriver, command: string, args?: unknown): Promise<Settled> {
  return inPage(driver, "return window.__VELTO__.invoke(args[0], args[1]);", command, args);
}

async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, timeoutMs = 10_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await probe();
    if (found !== undefined) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

interface AgentStatus {
  available: boolean;
  url: string;
  error: string | null;
}

// The agent server records its outcome from its own thread, a moment after the window opens.
async function settledAgentStatus(driver: WebDriver): Promise<AgentStatus> {
  return waitFor("the agent server to start or fail", async () => {
    const status = await invoke(driver, "get_mcp_status");
    assert.ok(status.ok, JSON.stringify(status));
    const value = status.value as AgentStatus;
    return value.available || value.error !== null ? value : undefined;
  });
}

// Calls a tool of the window's agent server as an agent would, and expects it to succeed.
async function callAgentTool(name: string, args: Record<string, unknown>): Promise<void> {
  const { url, available } = await settledAgentStatus(driver);
  assert.equal(available, true);
  const answer = await fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json, text/event-stream" },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name, arguments: args } }),
  });
  assert.equal(answer.status, 200);
  const body = (await answer.json()) as { result: { isError: boolean } };
  assert.equal(body.result.isError, false, JSON.stringify(body));
}

async function pageText(driver: WebDriver): Promise<string> {
  return driver.executeScript("return document.body ? document.body.innerText : ''");
}

async function waitForText(driver: WebDriver, text: string): Promise<void> {
  let shown = "";
  try {
    await waitFor(`"${text}" on the page`, async () => ((shown = await pageText(driver)).includes(text) ? true : undefined));
  } catch (error) {
    throw new Error(`${(error as Error).message}; the page shows:\n${shown}`);
  }
}

async function press(locator: By): Promise<void> {
  await (await driver.wait(until.elementLocated(locator), 10_000)).click();
}

const notOpenable = "无法打开链接: 只能打开 http、https、mailto 或 tel 地址";

let lab: WindowLab;
let driver: WebDriver;
let folders: { blank: string; second: string; agent: string; file: string; badDocument: string };
// What the automation-only stand-ins for the file dialogs and the opener answer and record.
let stubs: { folder: string; dialogAnswer: string; openerLog: string };
// Programs that stand in for a terminal, the user's shell ($SHELL of the window) and an editor.
let recorders: { folder: string; terminal: string; shell: string; editor: string };

// Each run of a recorder leaves one file in the records folder: its name, its current folder and
// its arguments, separated by NULs. Run as "terminal" it then runs what follows -e, as a terminal
// runs the program it is given.
const recorderScript = (records: string) => `#!/bin/sh
name=$(basename "$0")
record='${records}'/$name.$$
printf '%s\\0' "$name" "$PWD" "$@" > "$record.part" && mv "$record.part" "$record"
if [ "$name" = terminal ] && [ "$1" = -e ]; then shift; exec "$@"; fi
`;

async function writeRecorders(folder: string): Promise<typeof recorders> {
  const records = path.join(folder, "records");
  await mkdir(records, { recursive: true });
  const program = (name: string) => path.join(folder, name);
  for (const name of ["terminal", "shell", "editor"]) {
    await writeFile(program(name), recorderScript(records));
    await chmod(program(name), 0o755);
  }
  return { folder: records, terminal: program("terminal"), shell: program("shell"), editor: program("editor") };
}

interface RecordedRun {
  name: string;
  folder: string;
  args: string[];
}

async function recordedRuns(name: string): Promise<RecordedRun[]> {
  const runs: RecordedRun[] = [];
  for (const file of await readdir(recorders.folder)) {
    if (!file.startsWith(`${name}.`) || file.endsWith(".part")) continue;
    const [recordedName, folder, ...args] = (await readFile(path.join(recorders.folder, file), "utf8")).split("\0");
    args.pop(); // after the last separator
    runs.push({ name: recordedName!, folder: folder!, args });
  }
  return runs;
}

before(async () => {
  const stubFolder = await mkdtemp(path.join(tmpdir(), "velto-stubs-"));
  stubs = {
    folder: stubFolder,
    dialogAnswer: path.join(stubFolder, "chosen folder", "velto-config 1.json"),
    openerLog: path.join(stubFolder, "opener.log"),
  };
  recorders = await writeRecorders(path.join(stubFolder, "recorders"));
  lab = await startWindowLab({
    env: {
      VELTO_TEST_DIALOG_ANSWER: stubs.dialogAnswer,
      VELTO_TEST_OPENER_LOG: stubs.openerLog,
      SHELL: recorders.shell,
    },
  });
  const work = path.join(lab.root, "work space");
  folders = {
    blank: path.join(work, "My Project"),
    second: path.join(work, "second  one"),
    agent: path.join(work, "Agent Project"),
    file: path.join(work, "notes.txt"),
    badDocument: path.join(work, "broken.json"),
  };
  for (const folder of [folders.blank, folders.second, folders.agent]) await mkdir(folder, { recursive: true });
  await writeFile(folders.file, "not a folder\n");
  await writeFile(folders.badDocument, '{"projects": [1,]}');
  await mkdir(path.dirname(lab.configFile), { recursive: true });
  await writeFile(
    lab.configFile,
    JSON.stringify({
      projects: [{ id: "stored-1", title: "Stored Project", path: folders.blank, presets: [] }],
    }),
  );
  driver = await lab.open();
});

after(async () => {
  await driver?.quit().catch(() => undefined);
  await lab?.stop();
  if (stubs) await rm(stubs.folder, { recursive: true, force: true });
});

describe("the Velto window under automation", () => {
  test("opens at its inner size with the shell's bridge and the stored document", async () => {
    assert.equal(await driver.getCurrentUrl(), "velto://localhost/");
    const inner = await driver.executeScript("return [window.innerWidth, window.innerHeight]");
    assert.deepEqual(inner, [1400, 860]);
    assert.deepEqual(await inPage(driver, "return window.__VELTO__.getVersion();"), { ok: true, value: "1.0.1" });
    await waitForText(driver, "Stored Project");
  });

  test("gives X11 window managers its title and the application icon", async () => {
    const x11 = (program: string, ...args: string[]) =>
      promisify(execFile)(program, args, { env: { ...process.env, DISPLAY: lab.env["DISPLAY"] } });
    const { stdout: tree } = await x11("xwininfo", "-root", "-tree");
    // Named for Alt+Tab, task bars and screen readers.
    const window = /^\s*(0x[0-9a-f]+) "Velto": \("com\.velto\.app" "Com\.velto\.app"\)/m.exec(tree)?.[1];
    assert.ok(window, tree);
    const { stdout } = await x11("xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON");
    const [width, height, ...pixels] = stdout.slice(stdout.indexOf("=") + 1).split(",").map(Number);
    assert.deepEqual([width, height, pixels.length], [128, 128, 128 * 128]);
    const at = (x: number, y: number) => pixels[y * 128 + x]!.toString(16);
    // A transparent corner, the blue square, the white V and the yellow dot.
    assert.deepEqual([at(0, 0), at(20, 64), at(45, 50), at(64, 26)], ["0", "ff2f4bc7", "ffffffff", "ffffd43b"]);
  });

  test("runs its page with its own JavaScriptCore settings, which programs it launches do not inherit", async () => {
    const engineSettings = (environment: string) => environment.split("\0").filter((entry) => entry.startsWith("JSC_"));
    const [velto] = await lab.windowProcesses();
    const pageProcesses: string[][] = [];
    for (const child of await childrenOf(velto!)) {
      if ((await readFile(`/proc/${child}/comm`, "utf8")).startsWith("WebKitWebProces")) {
        pageProcesses.push(engineSettings(await readFile(`/proc/${child}/environ`, "utf8")));
      }
    }
    assert.deepEqual(pageProcesses.map((settings) => settings.sort()), [
      ["JSC_thresholdForJITAfterWarmUp=64000", "JSC_thresholdForJITSoon=12800", "JSC_useDFGJIT=0"],
    ]);

    const written = path.join(lab.root, "launched environment");
    const launched = await invoke(driver, "open_in_editor", {
      command: "/bin/sh",
      args: ["-c", 'env -0 > "$1"', "sh", "{path}"],
      path: written,
    });
    assert.deepEqual(launched, { ok: true, value: null });
    const environment = await waitFor("the launched program's environment", async () => {
      const text = await readFile(written, "utf8").catch(() => "");
      return text.includes("HOME=") ? text : undefined;
    });
    assert.deepEqual(engineSettings(environment), []);
  });

  test("keeps its minimum size", async () => {
    await driver.manage().window().setRect({ width: 400, height: 300 });
    const inner = await waitFor("the resize", async () => {
      const size = await driver.executeScript<number[]>("return [window.innerWidth, window.innerHeight]");
      return size[0] !== 1400 ? size : undefined;
    });
    assert.deepEqual(inner, [960, 580]);
    await driver.manage().window().setRect({ width: 1400, height: 860 });
  });

  test("invoke resolves with a command's result and rejects with its exact error text", async () => {
    const cases: Array<{ command: string; args?: unknown; expected: Settled }> = [
      {
        command: "filter_dirs",
        args: { paths: [folders.file, folders.blank, path.join(lab.root, "missing"), folders.second] },
        expected: {
          ok: true,
          value: [
            { path: folders.blank, name: "My Project" },
            { path: folders.second, name: "second  one" },
          ],
        },
      },
      {
        command: "import_config",
        args: { sourcePath: folders.badDocument },
        expected: {
          ok: false,
          error: "配置文件格式不正确: invalid type: integer `1`, expected struct Project at line 1 column 15",
        },
      },
      {
        command: "set_window_background_color",
        args: { red: 0.117, green: 0.129, blue: 0.141, alpha: 0.5 },
        expected: { ok: true, value: null },
      },
      { command: "no_such_command", expected: { ok: false, error: "未知命令: no_such_command" } },
      { command: "filter_dirs", args: {}, expected: { ok: false, error: "命令 filter_dirs 缺少参数 paths" } },
    ];
    for (const { command, args, expected } of cases) {
      assert.deepEqual(await invoke(driver, command, args), expected, `${command} ${JSON.stringify(args)}`);
    }
    const shellCalls: Array<{ call: string; expected: Settled }> = [
      { call: "return window.__VELTO__.setWindowBackgroundColor([30, 33, 36, 255]);", expected: { ok: true, value: null } },
      { call: "return window.__VELTO__.setWebviewBackgroundColor([30, 33, 36, 255]);", expected: { ok: true, value: null } },
      {
        call: "return window.__VELTO__.setWindowBackgroundColor([30, 33, 36]);",
        expected: { ok: false, error: "颜色必须是 0 到 255 的四个数字" },
      },
    ];
    for (const { call, expected } of shellCalls) assert.deepEqual(await inPage(driver, call), expected, call);
    const stored = await invoke(driver, "load_config");
    assert.equal(stored.ok && (stored.value as { projects: Array<{ title: string }> }).projects[0]?.title, "Stored Project");
  });

  test("dialogs and the opener reach the shell (answered by the automation stand-ins)", async () => {
    const calls: Array<{ call: string; expected: Settled }> = [
      { call: "return window.__VELTO__.openDialog({ directory: true });", expected: { ok: true, value: stubs.dialogAnswer } },
      {
        call: "return window.__VELTO__.saveDialog({ defaultName: 'velto-config-1.json', filters: [{ name: 'JSON', extensions: ['json'] }] });",
        expected: { ok: true, value: stubs.dialogAnswer },
      },
      { call: "return window.__VELTO__.openUrl('https://example.com/docs?a=1&b=2');", expected: { ok: true, value: null } },
      { call: "return window.__VELTO__.revealItemInDir(args[0]);", expected: { ok: true, value: null } },
      // Refused before the stand-in is reached: the log below holds only the two calls above.
      { call: "return window.__VELTO__.openUrl('file:///etc/passwd');", expected: { ok: false, error: notOpenable } },
      { call: "return window.__VELTO__.openUrl('javascript:alert(1)');", expected: { ok: false, error: notOpenable } },
    ];
    for (const { call, expected } of calls) assert.deepEqual(await inPage(driver, call, folders.blank), expected, call);
    assert.equal(
      await readFile(stubs.openerLog, "utf8"),
      `openUrl https://example.com/docs?a=1&b=2\nrevealItemInDir ${folders.blank}\n`,
    );
  });

  test("lists the fonts fontconfig knows, one entry per family, in byte order", async () => {
    const listed = await invoke(driver, "list_installed_font_families");
    assert.deepEqual(listed, {
      ok: true,
      value: [
        { family: "DejaVu Sans", aliases: [] },
        { family: "DejaVu Serif", aliases: [] },
      ],
    });
  });

  test("an agent's create_project makes the page reload and show the new project", async () => {
    await callAgentTool("create_project", { path: folders.agent });
    await waitForText(driver, "Agent Project");
  });

  test("folders dragged in from another program arrive as absolute paths with blanks intact", async () => {
    const rect = await driver.manage().window().getRect();
    const target = { x: rect.x + 700, y: rect.y + 430 };
    const drag = async (...options: string[]) => {
      await driver.executeScript(
        "window.__drops = []; window.__VELTO__.onFileDrop((event) => window.__drops.push(event));",
      );
      await promisify(execFile)(
        dragSourceBinary,
        [...options, String(target.x), String(target.y), folders.blank, folders.second],
        { env: lab.env },
      );
      return waitFor("the end of the drag on the page", async () => {
        const seen = await driver.executeScript<Array<{ type: string }>>("return window.__drops");
        return seen.some((event) => event.type === "drop" || event.type === "leave") ? seen : undefined;
      });
    };

    const dropped = await drag();
    assert.equal(dropped[0]?.type, "enter");
    assert.ok(dropped.some((event) => event.type === "over"));
    assert.deepEqual(dropped.at(-1), {
      type: "drop",
      paths: [folders.blank, folders.second],
      position: { x: 700, y: 430 },
    });
    assert.ok(!dropped.some((event) => event.type === "leave"), "a drop is not also a leave");
    // Nothing on the page took the drop, and the window did not navigate to the folder.
    assert.equal(await driver.getCurrentUrl(), "velto://localhost/");

    const passedOver = await drag("--leave");
    assert.equal(passedOver[0]?.type, "enter");
    assert.deepEqual(passedOver.at(-1), { type: "leave" });
    assert.ok(!passedOver.some((event) => event.type === "drop"));
  });

  test("serves index.html for unknown routes and a 404 for a missing script", async () => {
    const answer = await inPage(
      driver,
      `const describe = async (target) => {
         const response = await fetch(target);
         return { status: response.status, type: response.headers.get("content-type"), text: await response.text() };
       };
       const script = document.querySelector("script[type=module]").getAttribute("src");
       const index = await describe("/");
       const route = await describe("/settings/appearance");
       const missing = await describe("/assets/missing-chunk.js");
       const present = await describe(script);
       let imported = "loaded";
       try { await import("/assets/missing-chunk.js"); } catch (error) { imported = "refused"; }
       return { sameAsIndex: route.text === index.text, route: route.status, routeType: route.type,
                missing: missing.status, present: present.status, presentType: present.type, imported };`,
    );
    assert.deepEqual(answer, {
      ok: true,
      value: {
        sameAsIndex: true,
        route: 200,
        routeType: "text/html; charset=utf-8",
        missing: 404,
        present: 200,
        presentType: "text/javascript; charset=utf-8",
        imported: "refused",
      },
    });
  });

  test("ends its process with the session, and the next window starts with empty storage", async () => {
    await driver.executeScript("localStorage.setItem('velto-window-test', 'kept?')");
    const [first] = await lab.windowProcesses();
    assert.ok(first);
    await driver.quit();
    await waitFor("the window's process to end", async () =>
      (await lab.windowProcesses()).includes(first!) ? undefined : true,
    );
    driver = await lab.open();
    assert.equal(await driver.executeScript("return localStorage.getItem('velto-window-test')"), null);
  });
});

describe("a card's actions, pressed in the window", () => {
  const launchCommand = 'echo "it ran" && ls';
  const address = "https://example.com/velto";
  let cardFolder: string;

  // The card whose title is `title`: the nearest element around the title that holds its buttons.
  const inCard = (title: string, inner: string) =>
    By.xpath(`//h3[normalize-space()='${title}']/ancestor::*[.//*[@data-testid='launch-button']][1]${inner}`);

  const chooseFromMenu = async (title: string, item: string) => {
    await press(inCard(title, "//button[@aria-label='More actions']"));
    await press(By.xpath(`//*[@role='menuitem'][normalize-space()='${item}']`));
  };

  const openerLog = () => readFile(stubs.openerLog, "utf8").catch(() => "");

  before(async () => {
    cardFolder = path.join(lab.root, "work space", "Card Project");
    await mkdir(cardFolder, { recursive: true });
    await writeFile(
      lab.configFile,
      JSON.stringify({
        projects: [
          {
            id: "card",
            title: "Card Project",
            path: cardFolder,
            url: address,
            presets: [{ id: "start", name: "Start", command: launchCommand }],
            defaultPresetId: "start",
          },
          { id: "local", title: "Local Address", path: folders.second, url: "file:///etc/passwd", presets: [] },
        ],
        editors: [{ id: "recorder", name: "Recording Editor", command: recorders.editor, args: ["{path}"] }],
        defaultEditorId: "recorder",
        terminals: [{ id: "recorder", name: "Recording Terminal", kind: "custom", command: recorders.terminal }],
        defaultTerminalId: "recorder",
        terminal: { kind: "custom", command: recorders.terminal },
        appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
      }),
    );
    await writeFile(stubs.openerLog, "");
    await driver.navigate().refresh();
    await waitForText(driver, "Card Project");
  });

  test("Start runs the preset's command in the card's folder through the chosen terminal", async () => {
    const start = inCard("Card Project", "//*[@data-testid='launch-button']/button[1]");
    assert.equal(await (await driver.wait(until.elementLocated(start), 10_000)).getAttribute("title"), "Start");
    await press(start);
    const [run] = await waitFor("the command to run in the user's shell", async () => {
      const runs = (await recordedRuns("shell")).filter((entry) => entry.args[0] === "-i");
      return runs.length > 0 ? runs : undefined;
    });
    assert.deepEqual(run, { name: "shell", folder: cardFolder, args: ["-i", "-c", launchCommand] });
    const [terminal] = await recordedRuns("terminal");
    assert.equal(terminal?.args[0], "-e");
    await waitForText(driver, "Launched: Start");
  });

  test("a terminal that cannot start is reported on the card, and the window answers meanwhile", async () => {
    const broken = path.join(recorders.folder, "..", "broken-term");
    await writeFile(broken, '#!/bin/sh\nsleep 0.3\necho "broken-term: cannot open display :42" >&2\nexit 1\n');
    await chmod(broken, 0o755);
    const terminal = { kind: "custom", command: broken };
    // Asked together: while the launcher watches the terminal, another command is answered.
    const order = await inPage(
      driver,
      `const answered = [];
       const launch = window.__VELTO__.invoke("run_in_terminal", args[0]).then(
         () => answered.push("launch"), () => answered.push("launch"));
       const status = window.__VELTO__.invoke("get_mcp_status").then(() => answered.push("status"));
       await Promise.all([launch, status]);
       return answered;`,
      { terminal, dir: cardFolder, command: "true" },
    );
    assert.deepEqual(order, { ok: true, value: ["status", "launch"] });

    const config = JSON.parse(await readFile(lab.configFile, "utf8"));
    const marker = { id: "marker", title: "Broken Terminal Chosen", path: folders.blank, presets: [] };
    await writeFile(
      lab.configFile,
      JSON.stringify({
        ...config,
        projects: [...config.projects, marker],
        terminals: [{ id: "broken", name: "Broken Terminal", ...terminal }],
        defaultTerminalId: "broken",
        terminal,
      }),
    );
    await waitForText(driver, marker.title);
    await press(inCard("Card Project", "//*[@data-testid='launch-button']/button[1]"));
    await waitForText(driver, `Launch failed: 无法打开终端 ${broken}: broken-term: cannot open display :42`);
    await writeFile(lab.configFile, JSON.stringify(config));
    await waitFor("the marker card to go", async () => ((await pageText(driver)).includes(marker.title) ? undefined : true));
  });

  test("Open in editor starts the card's editor on its folder", async () => {
    await press(inCard("Card Project", "//button[@aria-label='Open in editor']"));
    const [run] = await waitFor("the editor to start", async () => {
      const runs = await recordedRuns("editor");
      return runs.length > 0 ? runs : undefined;
    });
    assert.deepEqual(run?.args, [cardFolder]);
    await waitForText(driver, "Opened: Recording Editor");
  });

  test("Reveal in folder and Open URL reach the opener", async () => {
    await chooseFromMenu("Card Project", "Reveal in folder");
    await chooseFromMenu("Card Project", "Open URL");
    const logged = await waitFor("both calls in the opener's record", async () => {
      const text = await openerLog();
      return text.split("\n").length > 2 ? text : undefined;
    });
    assert.equal(logged, `revealItemInDir ${cardFolder}\nopenUrl ${address}\n`);
  });

  test("a file: address is refused before the opener sees it, and the toast says why", async () => {
    const logged = await openerLog();
    await chooseFromMenu("Local Address", "Open URL");
    await waitForText(driver, `Failed to open URL: ${notOpenable}`);
    assert.equal(await openerLog(), logged);
  });

  test("Copy project path puts the stored path on the X clipboard", async () => {
    await chooseFromMenu("Card Project", "Copy project path");
    await waitForText(driver, "Copied");
    const { stdout } = await promisify(execFile)("xclip", ["-o", "-selection", "clipboard"], {
      env: { ...process.env, DISPLAY: lab.env["DISPLAY"] },
      timeout: 10_000,
    });
    assert.equal(stdout, cardFolder);
  });
});

describe("the stored file, changed while the window is open", () => {
  const documentWith = (projects: object[]) =>
    JSON.stringify({ projects, appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" } }, null, 2);

  test("a hand edit shows on the board, whether written in place or replaced by rename", async () => {
    const card = { id: "hand", title: "Edited By Hand", path: folders.blank, presets: [] };
    await writeFile(lab.configFile, documentWith([card]));
    await waitForText(driver, "Edited By Hand");
    const replacement = `${lab.configFile}.new`;
    await writeFile(replacement, documentWith([{ ...card, title: "Renamed Into Place" }]));
    await rename(replacement, lab.configFile);
    await waitForText(driver, "Renamed Into Place");
  });

  test("an agent's delete is undone from its toast, and the file holds the card again", async () => {
    // A toast of an earlier agent's change would make the undo reach back to before that one.
    await waitFor("earlier agent toasts to go", async () => ((await pageText(driver)).includes("An agent changed") ? undefined : true), 15_000);
    await callAgentTool("delete_project", { id: "hand" });
    await waitForText(driver, "An agent changed your projects: delete_project");
    await waitFor("the card to go", async () => ((await pageText(driver)).includes("Renamed Into Place") ? undefined : true));
    // Pressed in the page rather than by pointer: the toast is still sliding in, and a pointer
    // aimed at where its button was a moment ago may miss it.
    const undo = await driver.wait(until.elementLocated(By.xpath("//button[normalize-space()='Undo']")), 10_000);
    await driver.executeScript("arguments[0].click();", undo);
    await waitForText(driver, "Renamed Into Place");
    const stored = JSON.parse(await readFile(lab.configFile, "utf8")) as { projects: { id: string; title: string }[] };
    assert.deepEqual(
      stored.projects.map(({ id, title }) => ({ id, title })),
      [{ id: "hand", title: "Renamed Into Place" }],
    );
  });

  test("a hand edit that leaves the file unreadable keeps the board, holds saves back and touches nothing", async () => {
    const broken = '{"projects": [';
    await writeFile(lab.configFile, broken);
    await driver.wait(until.elementLocated(By.css("[role=alert]")), 10_000);
    assert.ok((await pageText(driver)).includes("Renamed Into Place"));
    await press(By.css("button[aria-label='Switch to dark theme']"));
    await waitForText(driver, "Save failed");
    assert.equal(await readFile(lab.configFile, "utf8"), broken);
    const keptCopies = (await readdir(path.dirname(lab.configFile))).filter((name) => name.includes(".invalid-"));
    assert.deepEqual(keptCopies, [], "nothing was saved over the unreadable file");

    const card = { id: "hand", title: "Mended By Hand", path: folders.blank, presets: [] };
    await writeFile(lab.configFile, documentWith([card]));
    await waitForText(driver, "Mended By Hand");
    assert.equal((await driver.findElements(By.css("[role=alert]"))).length, 0);
  });
});

describe("the settings dialog, used in the window", () => {
  const dialog = By.css("[data-testid='settings-dialog']");
  const inDialog = (xpath: string) => By.xpath(`//*[@data-testid='settings-dialog']${xpath}`);
  const tab = (name: string) => inDialog(`//*[@role='tab'][normalize-space()='${name}']`);
  const button = (name: string) => inDialog(`//button[normalize-space()='${name}']`);

  const openSettings = async () => {
    if ((await driver.findElements(dialog)).length === 0) await press(By.css("button[aria-label='Settings']"));
    await driver.wait(until.elementLocated(dialog), 10_000);
  };

  const storedDocument = async () =>
    JSON.parse(await readFile(lab.configFile, "utf8")) as {
      projects: Array<{ title: string }>;
      appearance: { themeColor: string };
    };

  before(async () => {
    await writeFile(
      lab.configFile,
      JSON.stringify({
        projects: [{ id: "backed-up", title: "Backed Up Project", path: folders.blank, presets: [] }],
        appearance: { themeColor: "blue", colorMode: "light", language: "en-US" },
      }),
    );
    // The one answer of every file dialog lands in a folder that the lab does not make.
    await mkdir(path.dirname(stubs.dialogAnswer), { recursive: true });
    await rm(stubs.dialogAnswer, { force: true });
    await driver.navigate().refresh();
    await waitForText(driver, "Backed Up Project");
  });

  test("the font selector offers Geist, the system font, then the families fontconfig knows", async () => {
    await openSettings();
    await press(inDialog("//button[@role='combobox'][@aria-label='UI Font']"));
    // The families arrive a moment after the dialog opens; the open list follows them.
    const labels = await waitFor("the installed families among the options", async () => {
      const shown = await driver.executeScript<string[]>(
        "return Array.from(document.querySelectorAll('[role=option]'), (option) => option.textContent.trim())",
      );
      return shown.includes("DejaVu Serif") ? shown : undefined;
    });
    assert.deepEqual(labels, ["Geist", "System font", "DejaVu Sans", "DejaVu Serif"]);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css("[role=option]"))).length === 0, 10_000);
  });

  test("Export Config writes the stored file, byte for byte, where the save dialog points", async () => {
    await openSettings();
    await press(tab("Backup"));
    await press(button("Export Config"));
    await waitForText(driver, "Configuration exported");
    assert.equal(await readFile(stubs.dialogAnswer, "utf8"), await readFile(lab.configFile, "utf8"));
    assert.equal((await driver.findElements(dialog)).length, 1);
  });

  // The dialog holds a copy of the document it opened with; an agent's change made meanwhile is
  // merged with it on the native side, not overwritten.
  test("Apply Changes keeps a card an agent added while the dialog was open", async () => {
    await openSettings();
    await press(tab("General"));
    const red = inDialog("//button[@aria-label='Choose Red background']");
    await press(red);
    await driver.wait(async () => (await driver.findElement(red).getAttribute("aria-pressed")) === "true", 10_000);
    await callAgentTool("create_project", { path: path.join(lab.root, "added while settings were open"), title: "Agent Card" });
    await waitFor("the page to hold the agent's card", async () => ((await pageText(driver)).includes("Agent Card") ? true : undefined));
    await press(button("Apply Changes"));
    await waitFor("the theme to be stored", async () => ((await storedDocument()).appearance.themeColor === "red" ? true : undefined));
    assert.deepEqual(
      (await storedDocument()).projects.map((project) => project.title),
      ["Backed Up Project", "Agent Card"],
    );
  });

  test("Import Config of a file that is no document says why and keeps the dialog and the stored file", async () => {
    await writeFile(stubs.dialogAnswer, '{"projects": [1,]}');
    const stored = await readFile(lab.configFile, "utf8");
    await openSettings();
    await press(tab("Backup"));
    await press(button("Import Config"));
    await waitForText(driver, "Import failed: 配置文件格式不正确: ");
    assert.equal((await driver.findElements(dialog)).length, 1);
    assert.equal(await readFile(lab.configFile, "utf8"), stored);
  });

  test("Import Config stores the chosen file, closes the dialog unapplied and shows the imported board", async () => {
    await writeFile(
      stubs.dialogAnswer,
      JSON.stringify({
        projects: [{ id: "imported", title: "Imported Project", path: folders.second, presets: [] }],
        appearance: { themeColor: "teal", language: "en-US" },
      }),
    );
    await openSettings();
    // An edit the dialog holds but was never applied: the import must not carry it along.
    await press(tab("General"));
    const red = inDialog("//button[@aria-label='Choose Red background']");
    await press(red);
    await driver.wait(async () => (await driver.findElement(red).getAttribute("aria-pressed")) === "true", 10_000);
    await press(tab("Backup"));
    await press(button("Import Config"));
    await waitForText(driver, "Imported Project");
    await driver.wait(async () => (await driver.findElements(dialog)).length === 0, 10_000);
    await waitForText(driver, "Configuration imported");
    assert.ok(!(await pageText(driver)).includes("Backed Up Project"));
    const imported = await storedDocument();
    assert.deepEqual(
      { titles: imported.projects.map((project) => project.title), themeColor: imported.appearance.themeColor },
      { titles: ["Imported Project"], themeColor: "teal" },
    );
  });
});

describe("repositories, in the window", () => {
  let repos: { app: string; holder: string; inHolder: string; plain: string; scanned: string };
  // Repositories made with the real git, as a user's are; the window itself never runs git.
  const git = (folder: string, ...args: string[]) =>
    promisify(execFile)("git", ["-C", folder, "-c", "user.name=Test", "-c", "user.email=test@example.com", ...args], {
      env: { ...process.env, GIT_CONFIG_NOSYSTEM: "1", HOME: lab.root },
    });
  const committed = async (folder: string) => {
    await mkdir(folder, { recursive: true });
    await git(folder, "init", "-q", "-b", "main");
    await writeFile(path.join(folder, "README"), "hello\n");
    await git(folder, "add", "-A");
    await git(folder, "commit", "-q", "-m", "first");
  };
  const markOf = (title: string) =>
    driver.executeScript<{ branch: string | null; changes: string | null; tooltip: string | null } | null>(
      `const card = [...document.querySelectorAll("[data-project-id]")].find((node) => node.querySelector("h3")?.textContent === arguments[0]);
       if (!card) return null;
       const branch = card.querySelector("[data-testid=repository-branch]");
       const changes = card.querySelector("[data-testid=repository-changes]");
       return { branch: branch ? branch.textContent : null, changes: changes ? changes.textContent : null,
                tooltip: changes ? changes.getAttribute("title") : null };`,
      title,
    );
  const regainFocus = () => driver.executeScript("window.dispatchEvent(new Event('focus'))");

  before(async () => {
    const base = path.join(lab.root, "repositories");
    repos = {
      app: path.join(base, "app ü"),
      holder: path.join(base, "holder"),
      inHolder: path.join(base, "holder", "group", "lib"),
      plain: path.join(base, "plain"),
      scanned: base,
    };
    await committed(repos.app);
    await committed(repos.inHolder);
    await mkdir(repos.plain, { recursive: true });
    await writeFile(
      lab.configFile,
      JSON.stringify({
        projects: [{ id: "app", title: "App", path: repos.app, presets: [] }],
        appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
      }),
    );
    await driver.navigate().refresh();
    await waitForText(driver, "App");
  });

  test("a card shows its branch, and its changes mark appears and clears after a commit", async () => {
    await waitFor("the branch on the card", async () => ((await markOf("App"))?.branch === "main" ? true : undefined));
    assert.equal((await markOf("App"))?.changes, null);
    await writeFile(path.join(repos.app, "README"), "changed\n");
    await writeFile(path.join(repos.app, "new file.txt"), "new\n");
    await regainFocus();
    await waitFor("the changes mark", async () => ((await markOf("App"))?.changes === "2" ? true : undefined));
    assert.equal((await markOf("App"))?.tooltip, "2 uncommitted changes");
    await git(repos.app, "add", "-A");
    await git(repos.app, "commit", "-q", "-m", "second");
    await regainFocus();
    await waitFor("the mark to clear", async () => ((await markOf("App"))?.changes === null ? true : undefined));
  });

  test("a window started again shows the last read's marks from the user's cache folder, then its own read's", async () => {
    const kept = () => invoke(driver, "cached_repository_states", { paths: [repos.app, repos.plain] });
    const keptChanges = async () => {
      const answer = await kept();
      assert.ok(answer.ok, JSON.stringify(answer));
      return (answer.value as { states: Record<string, { changed: number }> }).states[repos.app]?.changed;
    };
    await regainFocus();
    await waitFor("the clean state kept", async () => ((await keptChanges()) === 0 ? true : undefined));
    const cacheFolder = path.join(lab.root, "cache", "com.velto.app");
    assert.equal((await stat(cacheFolder)).mode & 0o777, 0o700);
    assert.equal((await stat(path.join(cacheFolder, "repository-states.json"))).mode & 0o777, 0o600);

    // Changed while no window reads it; the kept state is a read's, never a guess.
    await writeFile(path.join(repos.app, "README"), "changed while away\n");
    assert.equal(await keptChanges(), 0);
    await driver.navigate().refresh();
    await waitForText(driver, "App");
    await waitFor("the fresh mark", async () => ((await markOf("App"))?.changes === "1" ? true : undefined));
    assert.equal(await keptChanges(), 1);
    await git(repos.app, "commit", "-q", "-am", "third");
  });

  test("discover_projects answers from a worker, tells its progress under its scan id and can be cancelled", async () => {
    const found = await inPage(
      driver,
      `const events = [];
       const stop = window.__VELTO__.listen("velto-discover-progress", (payload) => events.push(payload));
       const answer = await window.__VELTO__.invoke("discover_projects", { folder: args[0], scanId: "window-scan" });
       await new Promise((resolve) => setTimeout(resolve, 200));
       stop();
       return { answer, last: events.at(-1) };`,
      repos.scanned,
    );
    assert.ok(found.ok, JSON.stringify(found));
    const { answer, last } = found.value as {
      answer: { repositories: { path: string; name: string; branch: string | null }[]; truncated: boolean };
      last: { scanId: string; repositories: number };
    };
    assert.deepEqual(answer, {
      repositories: [
        { path: repos.app, name: "app ü", branch: "main" },
        { path: repos.inHolder, name: "lib", branch: "main" },
      ],
      truncated: false,
    });
    assert.equal(last.scanId, "window-scan");
    assert.equal(last.repositories, 2);

    // A cancel that arrives before its scan starts still ends it.
    assert.deepEqual(await invoke(driver, "cancel_discovery", { scanId: "early" }), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "discover_projects", { folder: repos.scanned, scanId: "early" }), {
      ok: true,
      value: { repositories: [], truncated: true },
    });
  });

  test("a drop adds plain folders at once and lists the repositories inside the others to add", async () => {
    const rect = await driver.manage().window().getRect();
    await promisify(execFile)(
      dragSourceBinary,
      [String(rect.x + 700), String(rect.y + 430), repos.holder, repos.plain],
      { env: lab.env },
    );
    await waitForText(driver, "Imported 1 projects");
    await waitForText(driver, "group/lib");
    await press(By.xpath("//button[normalize-space()='Add 1 projects']"));
    await waitForText(driver, "Added 1 projects");
    const stored = JSON.parse(await readFile(lab.configFile, "utf8")) as { projects: { title: string; path: string }[] };
    assert.deepEqual(
      stored.projects.map(({ title, path: folder }) => ({ title, folder })),
      [
        { title: "App", folder: repos.app },
        { title: "plain", folder: repos.plain },
        { title: "lib", folder: repos.inHolder },
      ],
    );
  });
});

describe("a window whose agent port is taken", () => {
  let busy: Server;
  let blockedLab: WindowLab;
  let window: WebDriver;

  before(async () => {
    busy = createServer();
    await new Promise<void>((resolve) => busy.listen(0, "127.0.0.1", resolve));
    const { port } = busy.address() as { port: number };
    blockedLab = await startWindowLab({ env: { VELTO_TEST_AGENT_PORT: String(port) } });
    window = await blockedLab.open();
  });

  after(async () => {
    await window?.quit().catch(() => undefined);
    await blockedLab?.stop();
    busy?.close();
  });

  test("still opens, serves commands and reports why the agent server is unavailable", async () => {
    const { available, error } = await settledAgentStatus(window);
    assert.deepEqual({ available, error }, { available: false, error: "Address already in use (os error 98)" });
    assert.deepEqual(await invoke(window, "filter_dirs", { paths: [blockedLab.root] }), {
      ok: true,
      value: [{ path: blockedLab.root, name: path.basename(blockedLab.root) }],
    });
  });
});
