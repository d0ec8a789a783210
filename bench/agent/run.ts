// Requests per second and p50/p99 latency of `velto --headless` for tools/list and for
// tools/call list_projects on a 100-project document, from 1 and from 8 connections, beside a
// minimal server written with the official MCP SDK serving the same calls in the same run; and
// Velto's resident memory while it serves. The SDK server lists the same tool definitions as
// Velto, titles, hints and result schemas included. Then how soon a hand edit of the file
// reaches a subscribed client.
//
// Environment: VELTO_BINARY, AGENT_LOAD (the load generator), BENCH_SECONDS (per measurement).

import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { benchmarkDocument } from "./document.ts";
import { notificationLatencies } from "./notification_latency.ts";
import { residentMemory, startServer, stopServer } from "./server_process.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../..");
const veltoBinary = process.env["VELTO_BINARY"] ?? path.join(repository, "build/release/velto");
const loadGenerator = process.env["AGENT_LOAD"] ?? path.join(repository, "build/release/bench/agent_load");
const seconds = Number(process.env["BENCH_SECONDS"] ?? "5");

interface Figures {
  requests: number;
  errors: number;
  rps: number;
  p50_us: number;
  p99_us: number;
}

async function measure(port: number, connections: number, bodyFile: string): Promise<Figures> {
  const child = spawn(loadGenerator, [String(port), String(connections), String(seconds), bodyFile], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let output = "";
  child.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  await new Promise((resolve) => child.once("exit", resolve));
  const figures = JSON.parse(output) as Figures;
  if (figures.errors > 0) throw new Error(`load generator saw ${figures.errors} failed requests on port ${port}`);
  return figures;
}

function milliseconds(microseconds: number): string {
  return (microseconds / 1000).toFixed(2);
}

const work = await mkdtemp(path.join(tmpdir(), "velto-bench-"));
try {
  const configFolder = path.join(work, "config", "com.velto.app");
  await mkdir(configFolder, { recursive: true });
  const documentFile = path.join(configFolder, "velto.json");
  await writeFile(documentFile, JSON.stringify(benchmarkDocument(100), null, 2));
  const bodies = {
    "tools/list": path.join(work, "tools-list.json"),
    "tools/call list_projects": path.join(work, "list-projects.json"),
  };
  await writeFile(bodies["tools/list"], JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/list", params: {} }));
  await writeFile(
    bodies["tools/call list_projects"],
    JSON.stringify({ jsonrpc: "2.0", id: 2, method: "tools/call", params: { name: "list_projects", arguments: {} } }),
  );

  const velto = await startServer(veltoBinary, ["--headless", "--port", "0"], {
    ...process.env,
    XDG_CONFIG_HOME: path.join(work, "config"),
  });
  const veltoUrl = `http://127.0.0.1:${velto.port}/mcp`;
  const listed = await fetch(veltoUrl, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: await readFile(bodies["tools/list"]),
  });
  const catalogueFile = path.join(work, "catalogue.json");
  await writeFile(catalogueFile, JSON.stringify(((await listed.json()) as { result: { tools: unknown[] } }).result.tools));
  const sdk = await startServer(
    process.execPath,
    ["--import", "tsx", path.join(here, "sdk_server.ts"), catalogueFile, documentFile],
    { ...process.env },
  );

  console.log(`agent server benchmark: ${seconds} s per measurement after 0.5 s of warm-up, loopback only`);
  console.log("call                      conns  server   req/s      p50 ms   p99 ms");
  let veltoPeakWhileServing = 0;
  const ratios: string[] = [];
  for (const [call, bodyFile] of Object.entries(bodies)) {
    for (const connections of [1, 8]) {
      const sampler = setInterval(() => {
        void residentMemory(velto.process.pid!).then(({ rss }) => {
          veltoPeakWhileServing = Math.max(veltoPeakWhileServing, rss);
        });
      }, 100);
      const ours = await measure(velto.port, connections, bodyFile);
      clearInterval(sampler);
      const theirs = await measure(sdk.port, connections, bodyFile);
      for (const [name, figures] of [["velto", ours], ["sdk", theirs]] as const) {
        console.log(
          `${call.padEnd(26)}${String(connections).padStart(5)}  ${name.padEnd(7)}${figures.rps.toFixed(0).padStart(7)}` +
            `${milliseconds(figures.p50_us).padStart(11)}${milliseconds(figures.p99_us).padStart(9)}`,
        );
      }
      const throughput = ours.rps / theirs.rps;
      const tail = ours.p99_us / Math.max(theirs.p99_us, 1);
      ratios.push(
        `${call}, ${connections} conn: throughput ${throughput.toFixed(1)}x the SDK's (goal >= 5x: ${throughput >= 5 ? "met" : "missed"}), ` +
          `p99 ${tail.toFixed(2)} of the SDK's (goal <= 0.20: ${tail <= 0.2 ? "met" : "missed"})`,
      );
    }
  }
  const memory = await residentMemory(velto.process.pid!);
  console.log("");
  for (const line of ratios) console.log(line);
  const servingMiB = veltoPeakWhileServing / 1024;
  console.log(
    `velto resident memory while serving: up to ${servingMiB.toFixed(1)} MiB (peak over its life ${(memory.peak / 1024).toFixed(1)} MiB; ` +
      `goal < 20 MB: ${memory.peak * 1024 < 20_000_000 ? "met" : "missed"})`,
  );
  const sdkMemory = await residentMemory(sdk.process.pid!);
  console.log(`sdk server resident memory: peak ${(sdkMemory.peak / 1024).toFixed(1)} MiB`);
  const latencies = (await notificationLatencies(new URL(veltoUrl), documentFile, 20)).sort((a, b) => a - b);
  const median = latencies[Math.floor(latencies.length / 2)]!;
  console.log(
    `hand edit to notification (20 edits): median ${median.toFixed(1)} ms, slowest ${latencies.at(-1)!.toFixed(1)} ms ` +
      `(goal: median <= 300 ms: ${median <= 300 ? "met" : "missed"})`,
  );
  await stopServer(velto);
  await stopServer(sdk);
} finally {
  await rm(work, { recursive: true, force: true });
}
