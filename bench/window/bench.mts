// Figures for the window: cold start from exec to the first render of the held document, median
// of 5, and the memory (PSS) of the whole process tree once it has settled after the first render,
// also by process (the program, WebKit's network process, the page's process) to show which grew;
// beside them, in the same run and measured the same way, a bare WebKitGTK window showing a trivial
// page, as ratios.
// Goal: start within 1.3x of the bare window, memory within +30 MB of it.
//
// Both windows run under an X server of their own and are started and watched through
// WebKitWebDriver, so the driver's own share is the same on both sides.
//
// Usage: npm --prefix tests/window run bench    (VELTO_BUILD_DIR: the build, default build/release)
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";

import { buildFolder, childrenOf, startWindowLab, veltoBinary, type WindowLab } from "../../tests/window/window_session.ts";

const runs = 5;
const projectCount = 100;
const bareBinary = path.join(buildFolder, "bench/bench_bare_window");
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The cards point at folders that exist, as a user's do: missing folders would draw their own
// marks and measure a board nobody keeps.
async function heldDocument(projectsFolder: string): Promise<string> {
  const projects = await Promise.all(
    Array.from({ length: projectCount }, async (_, index) => {
      const number = String(index + 1).padStart(3, "0");
      const folder = path.join(projectsFolder, `bench-${number}`);
      await mkdir(folder, { recursive: true });
      return { id: `bench-${number}`, title: `Bench Project ${number}`, path: folder };
    }),
  );
  return JSON.stringify({ projects }, null, 2);
}

async function processTree(pid: number): Promise<number[]> {
  const tree = [pid];
  for (const child of await childrenOf(pid)) tree.push(...(await processTree(child)));
  return tree;
}

/** PSS by process name (the program's own is "window"), and the whole tree's. */
interface TreeMemory {
  total: number;
  byProcess: Map<string, number>;
}

async function treeMemory(pids: number[]): Promise<TreeMemory> {
  const memory: TreeMemory = { total: 0, byProcess: new Map() };
  for (const [index, pid] of pids.entries()) {
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, "utf8").catch(() => "");
    const kilobytes = Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    const name = index === 0 ? "window" : (await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "?")).trim();
    memory.total += kilobytes;
    memory.byProcess.set(name, (memory.byProcess.get(name) ?? 0) + kilobytes);
  }
  return memory;
}

// A sample can catch the page's process with a paint of the whole window in flight (a shared
// buffer of some 4.6 MB at 1400x860); the tree has settled once two samples a quarter of a second
// apart differ by less than 256 kB (at most 5 s after the first render).
async function settledMemory(pid: number): Promise<TreeMemory> {
  const deadline = performance.now() + 5000;
  let previous = await treeMemory(await processTree(pid));
  for (;;) {
    await sleep(250);
    const current = await treeMemory(await processTree(pid));
    if (Math.abs(current.total - previous.total) < 256 || performance.now() > deadline) return current;
    previous = current;
  }
}

interface Start {
  milliseconds: number;
  kilobytes: number;
  byProcess: Map<string, number>;
}

async function coldStart(lab: WindowLab, binary: string, browserName: string, readyText: string): Promise<Start> {
  const running = await lab.windowProcesses();
  const started = performance.now();
  const driver = await lab.open(binary, ["--automation"], browserName);
  for (;;) {
    const text = await driver.executeScript<string>("return document.body ? document.body.innerText : ''");
    if (text.includes(readyText)) break;
    await sleep(5);
  }
  const milliseconds = performance.now() - started;
  await sleep(1000);
  const [pid] = (await lab.windowProcesses()).filter((candidate) => !running.includes(candidate));
  const { total: kilobytes, byProcess } = pid === undefined ? { total: 0, byProcess: new Map<string, number>() } : await settledMemory(pid);
  await driver.quit();
  while (pid !== undefined && (await lab.windowProcesses()).includes(pid)) await sleep(20);
  return { milliseconds, kilobytes, byProcess };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const lab = await startWindowLab({ systemFonts: true });
try {
  await mkdir(path.dirname(lab.configFile), { recursive: true });
  await writeFile(lab.configFile, await heldDocument(path.join(lab.root, "projects")));
  const velto: Start[] = [];
  const bare: Start[] = [];
  // Alternating, so a slow moment of the machine falls on both sides.
  for (let run = 0; run < runs; ++run) {
    // The board draws only the cards near the view, all in the commit that shows the first.
    velto.push(await coldStart(lab, veltoBinary, "Velto", "Bench Project 001"));
    bare.push(await coldStart(lab, bareBinary, "bench_bare_window", "Bare WebKitGTK window"));
  }
  const veltoStart = median(velto.map((start) => start.milliseconds));
  const bareStart = median(bare.map((start) => start.milliseconds));
  const veltoMemory = median(velto.map((start) => start.kilobytes)) / 1024;
  const bareMemory = median(bare.map((start) => start.kilobytes)) / 1024;
  console.log(`window start, exec to first render (median of ${runs}; ${projectCount} projects held)`);
  console.log(`  velto        ${veltoStart.toFixed(0)} ms   (${velto.map((s) => s.milliseconds.toFixed(0)).join(", ")})`);
  console.log(`  bare WebKit  ${bareStart.toFixed(0)} ms   (${bare.map((s) => s.milliseconds.toFixed(0)).join(", ")})`);
  console.log(`  ratio        ${(veltoStart / bareStart).toFixed(2)}x   (goal: 1.3x or less)`);
  console.log("process tree memory (PSS) once settled, from a second after the first render (median)");
  const megabytes = (starts: Start[]) => starts.map((start) => (start.kilobytes / 1024).toFixed(1)).join(", ");
  console.log(`  velto        ${veltoMemory.toFixed(1)} MB   (${megabytes(velto)})`);
  console.log(`  bare WebKit  ${bareMemory.toFixed(1)} MB   (${megabytes(bare)})`);
  const signed = (megabytes: number) => (megabytes >= 0 ? "+" : "") + megabytes.toFixed(1);
  console.log(`  difference   ${signed(veltoMemory - bareMemory)} MB   (goal: +30 MB or less)`);
  const processMedian = (starts: Start[], name: string) => median(starts.map((start) => start.byProcess.get(name) ?? 0)) / 1024;
  const names = [...new Set([...velto, ...bare].flatMap((start) => [...start.byProcess.keys()]))];
  console.log("  by process (median): velto, bare WebKit, difference");
  for (const name of names) {
    const [ours, theirs] = [processMedian(velto, name), processMedian(bare, name)];
    console.log(`    ${name.padEnd(16)} ${ours.toFixed(1).padStart(6)} MB ${theirs.toFixed(1).padStart(6)} MB ${signed(ours - theirs).padStart(6)} MB`);
  }
} finally {
  await lab.stop();
}
