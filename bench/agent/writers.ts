// Writers of one velto.json at once: how many changes per second one `velto mcp` makes alone, and
// each of four making them at the same time, and how many of the changes they reported made are
// missing from the file afterwards.
//
//   node --import tsx writers.ts        (VELTO_BINARY, BENCH_SECONDS per measurement)

import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../..");
const veltoBinary = process.env["VELTO_BINARY"] ?? path.join(repository, "build/release/velto");
const seconds = Number(process.env["BENCH_SECONDS"] ?? "5");

// One `velto mcp` creating cards one after another until the time is up; the paths it was told
// were created.
async function writeCards(configHome: string, name: string, until: number): Promise<string[]> {
  const child = spawn(veltoBinary, ["mcp"], {
    env: { ...process.env, XDG_CONFIG_HOME: configHome },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
  const created: string[] = [];
  for (let i = 0; Date.now() < until; i += 1) {
    const cardPath = `/bench/${name}-${i}`;
    const request = { jsonrpc: "2.0", id: i, method: "tools/call", params: { name: "create_project", arguments: { path: cardPath } } };
    child.stdin!.write(JSON.stringify(request) + "\n");
    const answer = await lines.next();
    if (answer.done) throw new Error(`velto mcp ${name} ended early`);
    const reply = JSON.parse(answer.value) as { result?: { isError?: boolean } };
    if (reply.result?.isError === false) created.push(cardPath);
  }
  child.stdin!.end();
  await new Promise((resolve) => child.once("exit", resolve));
  return created;
}

interface Round {
  perProcess: number[];
  lost: number;
}

async function round(processes: number): Promise<Round> {
  const configHome = await mkdtemp(path.join(tmpdir(), "velto-writers-"));
  try {
    await mkdir(path.join(configHome, "com.velto.app"));
    await writeFile(path.join(configHome, "com.velto.app", "velto.json"), JSON.stringify({ projects: [] }));
    const until = Date.now() + seconds * 1000;
    const results = await Promise.all(Array.from({ length: processes }, (_, n) => writeCards(configHome, `w${n}`, until)));
    const stored = JSON.parse(await readFile(path.join(configHome, "com.velto.app", "velto.json"), "utf8")) as {
      projects: { path: string }[];
    };
    const kept = new Set(stored.projects.map((project) => project.path));
    const lost = results.flat().filter((cardPath) => !kept.has(cardPath)).length;
    return { perProcess: results.map((created) => created.length / seconds), lost };
  } finally {
    await rm(configHome, { recursive: true, force: true });
  }
}

const alone = await round(1);
const together = await round(4);
console.log(`writers of one velto.json through velto mcp, ${seconds} s each`);
console.log(`one process alone:      ${alone.perProcess[0]!.toFixed(0)} changes/s, ${alone.lost} lost`);
console.log(
  `four processes at once: ${together.perProcess.map((rate) => rate.toFixed(0)).join(", ")} changes/s each ` +
    `(${together.perProcess.reduce((sum, rate) => sum + rate, 0).toFixed(0)} in all), ${together.lost} lost`,
);
