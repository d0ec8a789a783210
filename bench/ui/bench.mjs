#!/usr/bin/env node
// Figures for the web interface: the production bundle per chunk (bytes and gzip), the
// JavaScript the first render waits for (budget 250 KB gzip), and the time from navigation to
// the first render of a stored document in headless Chromium, median of 10, also for 2,000
// projects on the desktop shell with the time to the first missing-folder mark; and on a board of
// 2,000 projects, the time from a keystroke in the search field to the updated grid, from a
// published document to the re-rendered board (a colour-mode click, whose save of the whole
// document to the page storage comes first, timed from the click and from the save) and from an
// agent's change (the shell's "velto-config-updated", answered by a reload) to the changed card,
// median of 20 each (goal: under 50 ms), each also to the next painted frame; on the same board,
// from a click on a card's edit button to the project editor on screen (goal: under 100 ms) and
// from a keystroke in its icon filter to the updated icon grid (goal: under 30 ms), and from a
// click on the settings button to the settings dialog on screen with its first tab (goal: under
// 100 ms), from Ctrl+K to the launch palette listing its cards (goal: under 50 ms) and from a
// keystroke in it to the updated list (goal: under 16 ms), median of 20; and the page's DOM nodes
// and JavaScript heap at rest.
//
// Usage: node bench/ui/bench.mjs [DIST_FOLDER]   (builds ui/ into a temporary folder without one)
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, extname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../ui");
const requireFromUi = createRequire(join(uiDir, "package.json"));
const budgetBytes = 250 * 1024;
const runs = 10;
const projectCount = 200;

async function builtDist() {
  if (process.argv[2]) return { dist: resolve(process.argv[2]), cleanup: () => {} };
  const dist = mkdtempSync(join(tmpdir(), "velto-ui-bench-"));
  const { build } = await import(requireFromUi.resolve("vite"));
  await build({ root: uiDir, logLevel: "warn", build: { outDir: dist, emptyOutDir: true } });
  return { dist, cleanup: () => rmSync(dist, { recursive: true, force: true }) };
}

function filesUnder(folder) {
  return readdirSync(folder, { recursive: true })
    .map((name) => join(folder, name))
    .filter((path) => statSync(path).isFile() && !relative(folder, path).startsWith("."));
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

function bundleFigures(dist) {
  const manifest = JSON.parse(readFileSync(join(dist, ".vite/manifest.json"), "utf8"));
  // What index.html loads before the first render: the entry and its static imports, and the
  // interface the entry imports once it has asked for the document (its own dynamic imports;
  // those of later chunks, such as the icon set, are not waited for).
  const waitedFor = new Set();
  const visit = (key) => {
    const chunk = manifest[key];
    if (!chunk || waitedFor.has(chunk.file)) return;
    waitedFor.add(chunk.file);
    for (const css of chunk.css ?? []) waitedFor.add(css);
    for (const imported of chunk.imports ?? []) visit(imported);
  };
  visit("index.html");
  for (const interfaceChunk of manifest["index.html"].dynamicImports ?? []) visit(interfaceChunk);

  const files = filesUnder(dist).map((path) => {
    const bytes = readFileSync(path);
    return { file: relative(dist, path), size: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
  // The icon drawings come in many small chunks that load one by one as icons are drawn;
  // they are listed as one line.
  const iconDrawing = /^assets\/icons-\d+-[^/]+\.js$/;
  const drawings = files.filter((row) => iconDrawing.test(row.file));
  const rows = files.filter((row) => !iconDrawing.test(row.file));
  if (drawings.length > 0) {
    rows.push({
      file: `assets/icons-*.js (${drawings.length} files)`,
      size: drawings.reduce((total, row) => total + row.size, 0),
      gzip: drawings.reduce((total, row) => total + row.gzip, 0),
    });
  }
  rows.sort((a, b) => b.size - a.size);
  console.log("Bundle (per file)");
  console.log(`  ${"file".padEnd(52)} ${"size".padStart(10)} ${"gzip".padStart(10)}  first render`);
  for (const row of rows) {
    const first = waitedFor.has(row.file) ? "waits" : "";
    console.log(`  ${row.file.padEnd(52)} ${kb(row.size).padStart(10)} ${kb(row.gzip).padStart(10)}  ${first}`);
  }
  const sum = (list, key) => list.reduce((total, row) => total + row[key], 0);
  console.log(`  ${"total".padEnd(52)} ${kb(sum(rows, "size")).padStart(10)} ${kb(sum(rows, "gzip")).padStart(10)}`);
  const firstJs = rows.filter((row) => waitedFor.has(row.file) && extname(row.file) === ".js");
  const firstJsGzip = sum(firstJs, "gzip");
  console.log(
    `JavaScript the first render waits for: ${kb(sum(firstJs, "size"))}, ${kb(firstJsGzip)} gzip ` +
      `(budget ${kb(budgetBytes)} gzip: ${firstJsGzip <= budgetBytes ? "within" : "OVER"})`,
  );
}

const contentTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };

function serve(dist) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    if (path === "/__seed") return response.end("<!doctype html><title>seed</title>");
    let file = join(dist, path === "/" ? "index.html" : path.slice(1));
    try {
      statSync(file);
    } catch {
      file = join(dist, "index.html");
    }
    response.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

function storedDocument(count = projectCount) {
  const projects = Array.from({ length: count }, (_, index) => ({
    id: `bench-${index}`,
    title: `Bench project ${index}`,
    description: "A project of the benchmark document",
    path: `/home/bench/projects/project-${index}`,
    url: "",
    icon: "bot",
    iconColor: "blue",
    categoryId: index % 2 ? "category-1" : "category-2",
    presets: [{ id: `preset-${index}`, name: "Start", command: "./start.sh" }],
    defaultPresetId: `preset-${index}`,
  }));
  return JSON.stringify({ projects, appearance: { colorMode: "dark", themeColor: "violet", language: "en-US" } });
}

// Records, inside the page, when the board first shows the stored document (its header counts
// the document's projects in the same commit that draws the cards).
function markFirstRender(text) {
  const check = () => {
    if (!document.body || !document.body.textContent.includes(text)) return false;
    window.__veltoFirstRender = performance.now();
    return true;
  };
  const observer = new MutationObserver(() => {
    if (check()) observer.disconnect();
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
}

async function renderFigures(dist) {
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  const document = storedDocument();
  const shownTitle = `All Projects (${projectCount})`;
  const times = [];
  try {
    for (let run = 0; run < runs; run += 1) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${url}/__seed`);
      await page.evaluate((text) => localStorage.setItem("velto:web-config", text), document);
      await page.addInitScript(markFirstRender, shownTitle);
      await page.goto(`${url}/`);
      await page.waitForFunction(() => window.__veltoFirstRender !== undefined);
      times.push(await page.evaluate(() => window.__veltoFirstRender));
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  times.sort((a, b) => a - b);
  const median = (times[runs / 2 - 1] + times[runs / 2]) / 2;
  console.log(
    `Navigation to first render of a stored document (${projectCount} projects, browser mode), ${runs} runs: ` +
      `median ${median.toFixed(1)} ms, min ${times[0].toFixed(1)} ms, max ${times[runs - 1].toFixed(1)} ms`,
  );
}

const boardProjectCount = Number(process.env.VELTO_BENCH_BOARD_PROJECTS ?? 2000);

// Inside the page: records when the first card marked as pointing to a missing folder shows.
function markFirstMissingFolder(selector) {
  const observer = new MutationObserver(() => {
    if (document.querySelector(selector) === null) return;
    window.__veltoFirstMark = performance.now();
    observer.disconnect();
  });
  observer.observe(document, { childList: true, subtree: true, attributes: true });
}

// The board of 2,000 projects on the desktop shell, where the page also asks which project
// folders exist: the first render must not wait for that answer, the marks follow it.
async function desktopRenderFigures(dist) {
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  const renders = [];
  const marks = [];
  try {
    for (let run = 0; run < runs; run += 1) {
      const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
      const page = await context.newPage();
      await page.addInitScript(installBenchShell, storedDocument(boardProjectCount));
      await page.addInitScript(markFirstRender, `All Projects (${boardProjectCount})`);
      await page.addInitScript(markFirstMissingFolder, '[data-project-id="bench-0"] [aria-label="Folder not found"]');
      await page.goto(`${url}/`);
      await page.waitForFunction(() => window.__veltoFirstRender !== undefined);
      renders.push(await page.evaluate(() => window.__veltoFirstRender));
      const marked = await page
        .waitForFunction(() => window.__veltoFirstMark !== undefined, null, { timeout: 5_000 })
        .then(() => true, () => false);
      if (marked) marks.push(await page.evaluate(() => window.__veltoFirstMark));
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  const median = medianOf(renders);
  const markText = marks.length === runs ? `, the missing folder's mark at median ${medianOf(marks).toFixed(1)} ms` : ", no missing folder marked";
  console.log(
    `Navigation to first render (${boardProjectCount} projects, desktop shell), ${runs} runs: ` +
      `median ${median.toFixed(1)} ms${markText}`,
  );
}

const boardRuns = 20;
const memoryProjectCount = 100;

function medianOf(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
}

// Inside the page: from each keystroke, click or reload request to the commit that answers it,
// seen as the board title's text changing (search), the root element's colour-mode class
// changing (publish) or the changed card's title (reload); and on to the end of the next frame,
// which adds style, layout and paint (and the wait for that frame). A click's save to the page
// storage is timed too, so that the publish figure can also be read from the stored document.
function recordResponses() {
  window.__veltoResponses = [];
  let started = 0;
  let saved = 0;
  const start = () => {
    started = performance.now();
    saved = 0;
  };
  const answered = () => {
    if (started === 0) return;
    const began = started;
    const stored = saved;
    started = 0;
    const committed = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const painted = performance.now();
        window.__veltoResponses.push({
          commit: committed - began,
          frame: painted - began,
          ...(stored > 0 ? { storedCommit: committed - stored, storedFrame: painted - stored } : {}),
        });
      };
      channel.port2.postMessage(null);
    });
  };
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (...args) {
    setItem.apply(this, args);
    if (started !== 0) saved = performance.now();
  };
  window.__veltoStart = start;
  window.__veltoAnswered = answered;
  document.addEventListener("keydown", start, true);
  document.addEventListener("click", start, true);
  new MutationObserver(answered).observe(document.querySelector('[data-testid="board-title"]'), {
    childList: true,
    subtree: true,
    characterData: true,
  });
  new MutationObserver(answered).observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
}

async function respond(page, action) {
  const count = await page.evaluate(() => window.__veltoResponses.length);
  await action();
  await page.waitForFunction((before) => window.__veltoResponses.length > before, count, { timeout: 120_000 });
  return page.evaluate(() => window.__veltoResponses.at(-1));
}

// A stand-in for the desktop shell, installed before the page's script: it keeps the document in
// memory like the configuration file and lets the bench send the agent server's event.
function installBenchShell(documentText) {
  let stored = documentText;
  // Each write is a new revision; the bench writes nothing concurrently, so a save needs no merge.
  let revision = 1;
  const handlers = new Map();
  const status = { name: "VELTO MCP", available: true, address: "localhost:52501", url: "http://127.0.0.1:52501/mcp", configJson: {}, error: null };
  const answers = {
    load_config_with_revision: () => ({ config: JSON.parse(stored), revision: String(revision) }),
    save_config: (args) => {
      stored = JSON.stringify(args.config);
      revision += 1;
      return { config: JSON.parse(stored), revision: String(revision) };
    },
    get_mcp_status: () => status,
    // Every project folder exists but the first one's.
    filter_dirs: (args) =>
      args.paths.filter((path) => !path.endsWith("/project-0")).map((path) => ({ path, name: path.split("/").pop() })),
    list_installed_font_families: () => [],
  };
  window.__VELTO__ = {
    invoke: async (command, args) => (answers[command] ? answers[command](args) : null),
    listen: (event, handler) => {
      handlers.set(event, [...(handlers.get(event) ?? []), handler]);
      return () => handlers.set(event, (handlers.get(event) ?? []).filter((entry) => entry !== handler));
    },
    getVersion: async () => "1.0.1",
    setWindowBackgroundColor: async () => undefined,
    setWebviewBackgroundColor: async () => undefined,
    openDialog: async () => null,
    saveDialog: async () => null,
    openUrl: async () => undefined,
    revealItemInDir: async () => undefined,
    onFileDrop: () => () => undefined,
  };
  // As an agent's tool call does: the file changes, then every window hears the event, which
  // is where the clock starts.
  window.__veltoAgentChange = (change, heard) => {
    const document = JSON.parse(stored);
    change(document);
    stored = JSON.stringify(document);
    revision += 1;
    heard();
    for (const handler of handlers.get("velto-config-updated") ?? []) handler(null);
  };
}

// Inside the page: an agent renames the first project; answered when its card shows the name.
function agentRename(title) {
  const card = () => document.querySelector('[data-project-id="bench-0"] h3');
  new MutationObserver((_records, observer) => {
    if (card()?.textContent !== title) return;
    observer.disconnect();
    window.__veltoAnswered();
  }).observe(document.getElementById("root"), { childList: true, subtree: true, characterData: true });
  window.__veltoAgentChange((document) => {
    document.projects[0].title = title;
  }, window.__veltoStart);
}

function launchBrowser() {
  const { chromium } = requireFromUi("playwright-core");
  return chromium.launch({
    executablePath: process.env.VELTO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

async function openBoard(browser, url, count, { shell = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
  const page = await context.newPage();
  if (shell) {
    await page.addInitScript(installBenchShell, storedDocument(count));
  } else {
    await page.goto(`${url}/__seed`);
    await page.evaluate((text) => localStorage.setItem("velto:web-config", text), storedDocument(count));
  }
  await page.goto(`${url}/`);
  await page.getByText(`All Projects (${count})`, { exact: true }).waitFor();
  await page.evaluate(recordResponses);
  return { context, page };
}

function report(label, figures, [commit, frame] = ["commit", "frame"]) {
  const median = (key) => medianOf(figures.map((figure) => figure[key])).toFixed(1);
  console.log(`  ${label.padEnd(58)} median ${median(commit)} ms (to the next painted frame ${median(frame)} ms)`);
}

// Inside the page: answered once an element matching `selector` is in the page.
function answerWhen(selector) {
  new MutationObserver((_records, observer) => {
    if (document.querySelector(selector) === null) return;
    observer.disconnect();
    window.__veltoAnswered();
  }).observe(document.body, { childList: true, subtree: true });
}

// Inside the page: answered by the first change of the icon grid after the filter's text changed.
// Glyphs whose drawings arrive late change the grid too; taken for the answer, they would leave
// the keystroke unanswered.
function answerIconGrid() {
  const field = document.querySelector('[data-testid="icon-picker"] input');
  const before = field.value;
  new MutationObserver((_records, observer) => {
    if (field.value === before) return;
    observer.disconnect();
    window.__veltoAnswered();
  }).observe(document.querySelector('[data-testid="icon-grid"]'), { childList: true, subtree: true, attributes: true });
}

// Opens the editor on a different card each run (the first run also fetches its code), then
// types into the icon filter of the last one, alternately narrowing and widening the grid.
async function editorFigures(page) {
  const open = [];
  const filter = [];
  const editor = '[data-testid="project-editor"]';
  for (let run = 0; run < boardRuns; run += 1) {
    const editButton = page.locator(`[data-project-id="bench-${run}"]`).getByRole("button", { name: "Edit Project" });
    await page.evaluate(answerWhen, editor);
    open.push(await respond(page, () => editButton.click()));
    if (run === boardRuns - 1) break;
    await page.keyboard.press("Escape");
    await page.locator(editor).waitFor({ state: "detached" });
  }
  await page.getByTestId("project-icon-button").click();
  const field = page.getByTestId("icon-picker").getByRole("textbox");
  await field.waitFor();
  await page.locator('[data-testid="icon-grid"] [data-icon]').first().waitFor();
  for (let run = 0; run < boardRuns; run += 1) {
    await page.evaluate(answerIconGrid);
    filter.push(await respond(page, () => page.keyboard.press(run % 2 === 0 ? "f" : "Backspace")));
  }
  return { open, filter };
}

// Opens the settings dialog from the header and closes it again (the first run also fetches its
// code); answered once the dialog shows its first tab.
async function settingsFigures(page) {
  const open = [];
  const firstTab = '[data-testid="settings-dialog"] [role="tabpanel"]';
  const settingsButton = page.getByRole("button", { name: "Settings", exact: true });
  for (let run = 0; run < boardRuns; run += 1) {
    await page.evaluate(answerWhen, firstTab);
    open.push(await respond(page, () => settingsButton.click()));
    await page.keyboard.press("Escape");
    await page.locator(firstTab).waitFor({ state: "detached" });
  }
  return open;
}

// Inside the page: answered by the first change of the palette's list after its field changed.
function answerPaletteList() {
  const field = document.querySelector('[data-testid="project-palette"] [role="combobox"]');
  const before = field.value;
  new MutationObserver((_records, observer) => {
    if (field.value === before) return;
    observer.disconnect();
    window.__veltoAnswered();
  }).observe(document.querySelector('[data-testid="project-palette"] [role="listbox"]'), {
    childList: true,
    subtree: true,
    characterData: true,
  });
}

// Opens the palette with Ctrl+K and closes it with Escape (the first run also fetches its code),
// answered once it lists its first card; then types into it, alternately narrowing the list to
// the projects with a "7" and widening it again.
async function paletteFigures(page) {
  const open = [];
  const filter = [];
  const firstRow = '[data-testid="project-palette"] [role="option"]';
  for (let run = 0; run < boardRuns; run += 1) {
    await page.evaluate(answerWhen, firstRow);
    open.push(await respond(page, () => page.keyboard.press("Control+k")));
    if (run === boardRuns - 1) break;
    await page.keyboard.press("Escape");
    await page.locator(firstRow).first().waitFor({ state: "detached" });
  }
  for (let run = 0; run < boardRuns; run += 1) {
    await page.evaluate(answerPaletteList);
    filter.push(await respond(page, () => page.keyboard.press(run % 2 === 0 ? "7" : "Backspace")));
  }
  await page.keyboard.press("Escape");
  return { open, filter };
}

async function boardFigures(dist) {
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  const search = [];
  const publish = [];
  const reload = [];
  let editor;
  let settings;
  let palette;
  try {
    const board = await openBoard(browser, url, boardProjectCount);
    const { page } = board;
    const searchbox = page.getByRole("searchbox");
    await searchbox.focus();
    for (let run = 0; run < boardRuns; run += 1) {
      // Alternately narrows the grid to the projects with a "7" and widens it to all again.
      search.push(await respond(page, () => page.keyboard.press(run % 2 === 0 ? "7" : "Backspace")));
    }
    // The colour-mode toggle publishes a whole new document; the board renders it afresh.
    const toggle = page.getByRole("button", { name: /Switch to (dark|light) theme/ });
    for (let run = 0; run < boardRuns; run += 1) {
      publish.push(await respond(page, () => toggle.click()));
    }
    settings = await settingsFigures(page);
    palette = await paletteFigures(page);
    editor = await editorFigures(page);
    await board.context.close();

    const desktop = await openBoard(browser, url, boardProjectCount, { shell: true });
    for (let run = 0; run < boardRuns; run += 1) {
      reload.push(await respond(desktop.page, () => desktop.page.evaluate(agentRename, `Renamed by an agent ${run}`)));
    }
    await desktop.context.close();
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`Board of ${boardProjectCount} projects, ${boardRuns} runs each (goal under 50 ms):`);
  report("keystroke in the search field to the updated grid:", search);
  report("colour-mode click to the re-rendered board (with its save):", publish);
  report("  of that, from the saved and published document:", publish, ["storedCommit", "storedFrame"]);
  report("agent's change to the card shown after the reload:", reload);
  console.log(`Project editor on the same board, ${boardRuns} runs each:`);
  report("edit button click to the dialog on screen (goal 100 ms):", editor.open);
  report("keystroke in the icon filter to the icon grid (goal 30 ms):", editor.filter);
  console.log(`Settings dialog on the same board, ${boardRuns} runs:`);
  report("settings click to the dialog's first tab (goal 100 ms):", settings);
  console.log(`Launch palette on the same board, ${boardRuns} runs each:`);
  report("Ctrl+K to the palette listing its cards (goal 50 ms):", palette.open);
  report("keystroke in the palette to the updated list (goal 16 ms):", palette.filter);
}

// The page at rest after the first render, garbage collected: what the board costs in memory.
async function memoryFigures(dist) {
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  try {
    for (const count of [memoryProjectCount, boardProjectCount]) {
      const { context, page } = await openBoard(browser, url, count);
      const session = await context.newCDPSession(page);
      await session.send("HeapProfiler.collectGarbage");
      await session.send("Performance.enable");
      const { metrics } = await session.send("Performance.getMetrics");
      const metric = (name) => metrics.find((entry) => entry.name === name)?.value ?? 0;
      console.log(
        `Page with ${count} projects at rest: ${metric("Nodes")} DOM nodes, ` +
          `${(metric("JSHeapUsedSize") / 1024 / 1024).toFixed(1)} MB JavaScript heap in use`,
      );
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

const { dist, cleanup } = await builtDist();
try {
  bundleFigures(dist);
  await renderFigures(dist);
  await desktopRenderFigures(dist);
  await boardFigures(dist);
  await memoryFigures(dist);
} finally {
  cleanup();
}
