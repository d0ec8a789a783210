#!/usr/bin/env node
// Figures for the web interface: the production bundle per chunk (bytes and gzip), the
// JavaScript the first render waits for (budget 250 KB gzip), and the time from navigation to
// the first render of a stored document in headless Chromium, median of 10; and on a board of
// 2,000 projects, the time from a keystroke in the search field to the updated grid and from a
// published document to the re-rendered board, median of 20 each (goal: under 50 ms).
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
  // What index.html loads before the first render: the entry and its static imports.
  const waitedFor = new Set();
  const visit = (key) => {
    const chunk = manifest[key];
    if (!chunk || waitedFor.has(chunk.file)) return;
    waitedFor.add(chunk.file);
    for (const css of chunk.css ?? []) waitedFor.add(css);
    for (const imported of chunk.imports ?? []) visit(imported);
  };
  visit("index.html");

  const rows = filesUnder(dist).map((path) => {
    const bytes = readFileSync(path);
    return { file: relative(dist, path), size: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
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

// Records, inside the page, when the last project of the stored document first shows.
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
  const { chromium } = requireFromUi("playwright-core");
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.VELTO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  const document = storedDocument();
  const lastTitle = `Bench project ${projectCount - 1}`;
  const times = [];
  try {
    for (let run = 0; run < runs; run += 1) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${url}/__seed`);
      await page.evaluate((text) => localStorage.setItem("velto:web-config", text), document);
      await page.addInitScript(markFirstRender, lastTitle);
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
const boardRuns = 20;

function medianOf(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
}

// Inside the page: from each keystroke or click to the commit that answers it, seen as the board
// title's text changing (search) or the root element's colour-mode class changing (publish).
function recordResponses() {
  window.__veltoResponses = [];
  let started = 0;
  const start = () => {
    started = performance.now();
  };
  const answered = () => {
    if (started === 0) return;
    window.__veltoResponses.push(performance.now() - started);
    started = 0;
  };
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

async function boardFigures(dist) {
  const { chromium } = requireFromUi("playwright-core");
  const server = await serve(dist);
  const url = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.VELTO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  const searchTimes = [];
  const publishTimes = [];
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
    const page = await context.newPage();
    await page.goto(`${url}/__seed`);
    await page.evaluate((text) => localStorage.setItem("velto:web-config", text), storedDocument(boardProjectCount));
    await page.goto(`${url}/`);
    await page.getByText(`Bench project ${boardProjectCount - 1}`, { exact: true }).waitFor({ state: "attached" });
    await page.evaluate(recordResponses);
    const search = page.getByRole("searchbox");
    await search.focus();
    for (let run = 0; run < boardRuns; run += 1) {
      // Alternately narrows the grid to the projects with a "7" and widens it to all again.
      searchTimes.push(await respond(page, () => page.keyboard.press(run % 2 === 0 ? "7" : "Backspace")));
    }
    // The colour-mode toggle publishes a whole new document; the board renders it afresh.
    const toggle = page.getByRole("button", { name: /Switch to (dark|light) theme/ });
    for (let run = 0; run < boardRuns; run += 1) {
      publishTimes.push(await respond(page, () => toggle.click()));
    }
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`Board of ${boardProjectCount} projects, ${boardRuns} runs each (goal under 50 ms):`);
  console.log(`  keystroke in the search field to the updated grid: median ${medianOf(searchTimes).toFixed(1)} ms`);
  console.log(`  published document to the re-rendered board:      median ${medianOf(publishTimes).toFixed(1)} ms`);
}

const { dist, cleanup } = await builtDist();
try {
  bundleFigures(dist);
  await renderFigures(dist);
  await boardFigures(dist);
} finally {
  cleanup();
}
