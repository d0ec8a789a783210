// Figures for repository states in the real window: a board of cards whose folders are Git
// repositories of a few thousand files each, against the same board of plain folders.
// - first render: exec to the first card drawn, median of the runs, for both boards (the states
//   must not delay it);
// - marked: the first render to the cards' marks on screen (the board asks for every card's state
//   in one call, so the first mark is all of them), goal 1.5 s with the disk's caches dropped (as
//   root) and 300 ms with them warm; these windows start without the states kept by the last one,
//   so the figures are those of a full read;
// - started again: a window opened again on the same board, with the disk's caches warm and the
//   states the last window kept, after one file was added to the first repository: the first
//   render to the kept marks on screen (goal: 300 ms), and the first render to the fresh read's
//   answer on screen (the first card's count going up by the new file); and, with the disk's
//   caches dropped, the first render to the kept marks (goal: 1.5 s);
//   the marks' times are taken by the page itself from the moment the first render was seen;
// - keystrokes in the search field while the states are read: keydown to the updated board, and
//   on to the next painted frame (goal: under 50 ms); the same keystrokes on the board of plain
//   folders, where nothing is read, show what the window takes without the reads.
//
// Usage: npm --prefix tests/window run bench:repositories [-- REPOSITORIES FILES]
//        (defaults 200 repositories of 3000 files; VELTO_BUILD_DIR as for the tests)
import { execFile } from "node:child_process";
import { mkdir, rm, utimes, writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";

import { startWindowLab, veltoBinary, type WindowLab } from "../../tests/window/window_session.ts";

type WebDriver = Awaited<ReturnType<WindowLab["open"]>>;

const run = promisify(execFile);
const [repositoryCount = 200, fileCount = 3000] = process.argv.slice(2).map(Number);
const runs = 3;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const canDropCaches = process.getuid?.() === 0;

// One commit of `fileCount` files in 20 folders, then one changed and one new file, as a working
// tree has. The files are older than the index, as in a checkout used for a while: files written in
// the index's own second would be racily clean and read in full by every status.
async function makeRepository(folder: string): Promise<void> {
  const longAgo = new Date(Date.now() - 3_600_000);
  await Promise.all(Array.from({ length: 20 }, (_, index) => mkdir(path.join(folder, `src${index}`), { recursive: true })));
  for (let file = 0; file < fileCount; file += 200) {
    await Promise.all(
      Array.from({ length: Math.min(200, fileCount - file) }, async (_, offset) => {
        const name = path.join(folder, `src${(file + offset) % 20}`, `file${file + offset}.txt`);
        await writeFile(name, `line ${file + offset}\n`);
        await utimes(name, longAgo, longAgo);
      }),
    );
  }
  const git = (...args: string[]) => run("git", ["-c", "user.name=bench", "-c", "user.email=bench@velto", ...args], { cwd: folder });
  await git("init", "-q");
  await git("add", "-A");
  await git("commit", "-q", "-m", "files");
  await writeFile(path.join(folder, "src0", "file0.txt"), "changed\n");
  await writeFile(path.join(folder, "new.txt"), "new\n");
}

async function boardDocument(root: string, kind: "repositories" | "folders"): Promise<string> {
  const projects = [];
  for (let index = 0; index < repositoryCount; ++index) {
    const number = String(index + 1).padStart(3, "0");
    const folder = path.join(root, kind, `project-${number}`);
    if (kind === "repositories") await makeRepository(folder);
    else await mkdir(folder, { recursive: true });
    projects.push({ id: `bench-${number}`, title: `Bench Project ${number}`, path: folder });
  }
  return JSON.stringify({ projects }, null, 2);
}

async function dropCaches(): Promise<void> {
  await run("sync");
  await writeFile("/proc/sys/vm/drop_caches", "3\n");
}

// In the page: from each keydown to the board title's change that answers it, and on to the end
// of the next frame.
function recordKeystrokes(): void {
  const record = window as unknown as { __veltoKeys: { commit: number; frame: number }[] };
  record.__veltoKeys = [];
  let started = 0;
  document.addEventListener("keydown", () => (started = performance.now()), true);
  new MutationObserver(() => {
    if (started === 0) return;
    const began = started;
    started = 0;
    const committed = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => record.__veltoKeys.push({ commit: committed - began, frame: performance.now() - began });
      channel.port2.postMessage(null);
    });
  }).observe(document.querySelector('[data-testid="board-title"]')!, { childList: true, subtree: true, characterData: true });
}

interface MarkTimes {
  marked: number | null;
  fresh: number | null;
}

// In the page, from the first render's probe on: when the first mark appeared, and when the first
// card's count first read `arguments[0]` (null: not waited for). Timed by the page itself, so that
// a probe slowed down by a busy machine (the read keeps both cores busy) does not delay the
// figures. A string, as the compiler would name a function's inner functions with a helper the
// page lacks.
const recordMarks = `
  const freshCount = arguments[0];
  const since = performance.now();
  const times = { marked: null, fresh: null };
  window.__veltoMarks = times;
  const look = () => {
    const now = performance.now() - since;
    if (times.marked === null && document.querySelector('[data-testid="repository-mark"]')) times.marked = now;
    const count = document.querySelector('[data-project-id="bench-001"] [data-testid="repository-changes"]')?.textContent;
    if (times.fresh === null && (freshCount === null || count === freshCount)) times.fresh = now;
  };
  look();
  new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });`;

interface Opening {
  firstRender: number;
  marked: number | null;
  /** The first render to the first card's changes count reading `freshCount`, when one was given. */
  fresh: number | null;
  keystrokes: { commit: number; frame: number }[];
}

// Keystrokes typed on a board that has no marks to wait for.
const plainKeystrokes = 20;

interface OpenOptions {
  /** Types in the search field while waiting. */
  withKeystrokes?: boolean;
  /** Also waits for the first card's changes count to read this: the fresh read's answer. */
  freshCount?: string;
  /** False on a board of plain folders: waits for nothing but the keystrokes. */
  marks?: boolean;
}

// Opens a window on the board and waits for the marks (and the fresh count, when given).
async function open(lab: WindowLab, { withKeystrokes = false, freshCount, marks = true }: OpenOptions = {}): Promise<Opening> {
  const started = performance.now();
  const driver: WebDriver = await lab.open(veltoBinary, ["--automation"], "Velto");
  try {
    for (;;) {
      const drawn = await driver.executeScript<boolean>(
        "return document.body ? document.body.innerText.includes('Bench Project 001') : false",
      );
      if (drawn) break;
      await sleep(5);
    }
    const firstRender = performance.now() - started;
    const drawnAt = performance.now();
    await driver.executeScript(recordMarks, freshCount ?? null);
    let typed = 0;
    if (withKeystrokes) {
      await driver.executeScript(`(${recordKeystrokes.toString()})()`);
      await driver.executeScript("document.querySelector('input[type=search]').focus()");
    }
    for (;;) {
      const { marked, fresh } = await driver.executeScript<MarkTimes>("return window.__veltoMarks");
      if (marks ? marked !== null && fresh !== null : typed >= (withKeystrokes ? plainKeystrokes : 0)) {
        const keystrokes = await driver.executeScript<Opening["keystrokes"]>("return window.__veltoKeys ?? []");
        return { firstRender, marked, fresh: freshCount === undefined ? null : fresh, keystrokes: keystrokes.slice(0, typed) };
      }
      if (performance.now() - drawnAt > 30_000) return { firstRender, marked, fresh: null, keystrokes: [] };
      if (withKeystrokes) {
        // Alternately narrows the board to one card and widens it again.
        const active = await driver.switchTo().activeElement();
        await active.sendKeys(typed % 2 === 0 ? "7" : "\uE003");
        ++typed;
      }
      await sleep(withKeystrokes ? 40 : 5);
    }
  } finally {
    await driver.quit();
  }
}

const lab = await startWindowLab({ systemFonts: true });
try {
  console.log(`making ${repositoryCount} repositories of ${fileCount} files, and as many plain folders`);
  const madeAt = performance.now();
  const repositories = await boardDocument(lab.root, "repositories");
  const folders = await boardDocument(lab.root, "folders");
  console.log(`made in ${((performance.now() - madeAt) / 1000).toFixed(1)} s`);
  await mkdir(path.dirname(lab.configFile), { recursive: true });

  // The states the last window kept: without them a window shows the marks of its own full read.
  const keptStates = path.join(lab.root, "cache", "com.velto.app", "repository-states.json");
  const forgetKeptStates = () => rm(keptStates, { force: true });

  const plain: Opening[] = [];
  const cold: Opening[] = [];
  const warm: Opening[] = [];
  const typing: Opening[] = [];
  const again: Opening[] = [];
  const againCold: Opening[] = [];
  for (let pass = 0; pass < runs; ++pass) {
    await writeFile(lab.configFile, folders);
    plain.push(await open(lab, { withKeystrokes: true, marks: false }));
    await writeFile(lab.configFile, repositories);
    if (canDropCaches) {
      await forgetKeptStates();
      await dropCaches();
      cold.push(await open(lab));
    }
    await forgetKeptStates();
    warm.push(await open(lab));
    await forgetKeptStates();
    typing.push(await open(lab, { withKeystrokes: true }));
    // The last window kept its states; one more untracked file in the first repository makes the
    // fresh read's answer differ from them there (two changes when made, one more each pass).
    await writeFile(path.join(lab.root, "repositories", "project-001", `again-${pass}.txt`), "new\n");
    again.push(await open(lab, { freshCount: String(3 + pass) }));
    if (canDropCaches) {
      await dropCaches();
      againCold.push(await open(lab));
    }
  }
  const ms = (value: number) => `${value.toFixed(0)} ms`;
  const marks = (openings: Opening[]) => openings.map((opening) => (opening.marked === null ? "never" : ms(opening.marked))).join(", ");
  const markedMedian = (openings: Opening[]) => median(openings.map((opening) => opening.marked ?? Infinity));
  console.log(`window with ${repositoryCount} cards, median of ${runs}`);
  console.log(`  first render, plain folders   ${ms(median(plain.map((opening) => opening.firstRender)))}`);
  console.log(`  first render, repositories    ${ms(median(warm.map((opening) => opening.firstRender)))}`);
  if (canDropCaches) console.log(`  marked, cold caches           ${ms(markedMedian(cold))}   (${marks(cold)}; goal: 1500 ms)`);
  else console.log("  marked, cold caches           not measured (dropping the caches needs root)");
  console.log(`  marked, warm caches           ${ms(markedMedian(warm))}   (${marks(warm)}; goal: 300 ms)`);
  const freshMedian = median(again.map((opening) => opening.fresh ?? Infinity));
  const freshList = again.map((opening) => (opening.fresh === null ? "never" : ms(opening.fresh))).join(", ");
  console.log(`  started again, kept marks     ${ms(markedMedian(again))}   (${marks(again)}; goal: 300 ms)`);
  console.log(`  started again, fresh answer   ${ms(freshMedian)}   (${freshList})`);
  if (canDropCaches) console.log(`  started again, cold caches    ${ms(markedMedian(againCold))}   (${marks(againCold)}; goal: 1500 ms)`);
  const keystrokeFigures = (label: string, openings: Opening[]) => {
    const keys = openings.flatMap((opening) => opening.keystrokes);
    if (keys.length === 0) {
      console.log(`  ${label}: none (the states came before the first keystroke)`);
      return;
    }
    const commits = keys.map((key) => key.commit);
    const frames = keys.map((key) => key.frame);
    console.log(
      `  ${label}: median ${ms(median(commits))}, slowest ${ms(Math.max(...commits))}; ` +
        `to the next frame: median ${ms(median(frames))}, slowest ${ms(Math.max(...frames))} (${keys.length} keystrokes; goal: 50 ms)`,
    );
  };
  keystrokeFigures("keystroke to updated board while reading", typing);
  keystrokeFigures("keystroke to updated board, plain folders", plain);
} finally {
  await lab.stop();
}
