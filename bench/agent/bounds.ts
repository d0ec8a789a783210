// Two figures of the agent server facing clients that misbehave, each against a fresh
// `velto --headless` on a configuration folder of its own:
// - memory: a client subscribed to 500 cards never reads its event stream (every 5 s it opens
//   another one it never reads either) while every card changes every 100 ms for BOUNDS_SECONDS
//   (default 60). Printed: the server's resident memory after 5 s of warm-up, at the end, and the
//   most it grew above the warm level (goal: at most 2 MB);
// - /health with the stream limit reached: as many idle event streams as the server takes, and
//   further ones refused; how long /health takes, each on a new connection, and a tool call
//   (goal: /health under 50 ms).
//
// Environment: VELTO_BINARY, BOUNDS_SECONDS.

import { mkdir, mkdtemp, rename, rm, writeFile } from "node:fs/promises";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { benchmarkDocument, type Document } from "./document.ts";
import { residentMemory, startServer, stopServer, type RunningServer } from "./server_process.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../..");
const veltoBinary = process.env["VELTO_BINARY"] ?? path.join(repository, "build/release/velto");
const seconds = Number(process.env["BOUNDS_SECONDS"] ?? "60");

const cards = 500;
const warmUpMs = 5000;
const changeEveryMs = 100;
const newStreamEveryMs = 5000;

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Every card's title carries the round, so that each write changes all of them.
function board(round: number): Document {
  const document = benchmarkDocument(cards);
  document.projects.forEach((project, i) => (project.title = `Project ${i + 1} (${round})`));
  return document;
}

// As editors save: a new file renamed over the old one.
async function writeBoard(file: string, round: number): Promise<void> {
  const staged = `${file}.next`;
  await writeFile(staged, JSON.stringify(board(round)));
  await rename(staged, file);
}

async function post(url: URL, body: unknown, session?: string): Promise<Response> {
  const headers: Record<string, string> = {
    "Content-Type": "application/json",
    Accept: "application/json, text/event-stream",
  };
  if (session) headers["Mcp-Session-Id"] = session;
  const answer = await fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
  if (answer.status !== 200) throw new Error(`${JSON.stringify(body)}: HTTP ${answer.status}`);
  return answer;
}

async function startSession(url: URL): Promise<string> {
  const answer = await post(url, {
    jsonrpc: "2.0",
    id: 1,
    method: "initialize",
    params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "velto-bench-bounds", version: "1" } },
  });
  await answer.text();
  const session = answer.headers.get("mcp-session-id");
  if (!session) throw new Error("initialize answered without a session");
  return session;
}

function streamRequest(port: number, session: string): string {
  return `GET /mcp HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAccept: text/event-stream\r\nMcp-Session-Id: ${session}\r\n\r\n`;
}

// A stream whose client sends the request and never reads a byte: paused before it connects,
// Node never starts reading the socket, so what the server writes piles up in the kernel.
function neverReadStream(port: number, session: string): net.Socket {
  const socket = net.connect({ port, host: "127.0.0.1" });
  socket.pause();
  socket.on("error", () => {});
  socket.write(streamRequest(port, session));
  return socket;
}

// Opens a stream and reads only the status of its answer; an open stream is then left idle.
function openStream(port: number, session: string): Promise<{ socket: net.Socket; status: number }> {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: "127.0.0.1" });
    let head = "";
    const onData = (chunk: Buffer) => {
      head += chunk.toString("latin1");
      const match = /^HTTP\/1\.1 (\d{3})/.exec(head);
      if (!match || !head.includes("\r\n\r\n")) return;
      socket.off("data", onData);
      socket.setTimeout(0);
      socket.pause();
      resolve({ socket, status: Number(match[1]) });
    };
    socket.on("data", onData);
    socket.on("error", reject);
    // A server that takes no further connection would hold the benchmark up for good.
    socket.setTimeout(5000, () => {
      socket.destroy();
      reject(new Error("a stream request got no answer within 5 s"));
    });
    socket.write(streamRequest(port, session));
  });
}

// One GET /health on a connection of its own, as a status probe makes it; milliseconds.
function timedHealth(port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const socket = net.connect({ port, host: "127.0.0.1" });
    let answer = "";
    socket.on("data", (chunk: Buffer) => (answer += chunk.toString("latin1")));
    socket.on("end", () => {
      if (!answer.startsWith("HTTP/1.1 200")) reject(new Error(`health: ${answer.slice(0, 80)}`));
      resolve(performance.now() - start);
    });
    socket.on("error", reject);
    socket.write(`GET /health HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
  });
}

function percentile(sorted: number[], fraction: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))]!;
}

function megabytes(kib: number): string {
  return ((kib * 1024) / 1e6).toFixed(2);
}

async function startVelto(work: string, name: string): Promise<{ velto: RunningServer; url: URL; file: string }> {
  const home = path.join(work, name);
  const folder = path.join(home, "com.velto.app");
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, "velto.json");
  await writeBoard(file, 0);
  const velto = await startServer(veltoBinary, ["--headless", "--port", "0"], { ...process.env, XDG_CONFIG_HOME: home });
  return { velto, url: new URL(`http://127.0.0.1:${velto.port}/mcp`), file };
}

async function memoryUnderAStuckClient(work: string): Promise<void> {
  const { velto, url, file } = await startVelto(work, "stuck");
  const pid = velto.process.pid!;
  try {
    const session = await startSession(url);
    for (let card = 1; card <= cards; card++) {
      await (
        await post(url, { jsonrpc: "2.0", id: card, method: "resources/subscribe", params: { uri: `velto://projects/project-${card}` } }, session)
      ).text();
    }
    const streams = [neverReadStream(velto.port, session)];
    let round = 0;
    let writing = true;
    const writer = (async () => {
      while (writing) {
        await writeBoard(file, ++round);
        await sleep(changeEveryMs);
      }
    })();
    await sleep(warmUpMs);
    const warm = (await residentMemory(pid)).rss;
    let highest = warm;
    const end = Date.now() + seconds * 1000;
    let nextStream = Date.now() + newStreamEveryMs;
    while (Date.now() < end) {
      await sleep(500);
      highest = Math.max(highest, (await residentMemory(pid)).rss);
      if (Date.now() >= nextStream) {
        streams.push(neverReadStream(velto.port, session));
        nextStream += newStreamEveryMs;
      }
    }
    writing = false;
    await writer;
    const last = (await residentMemory(pid)).rss;
    const grown = highest - warm;
    console.log(
      `stuck client (${cards} cards, all changed every ${changeEveryMs} ms, ${round} changes, ${streams.length} streams never read, ${seconds} s):`,
    );
    console.log(
      `  resident memory ${megabytes(warm)} MB after warm-up, ${megabytes(last)} MB at the end; grew by at most ` +
        `${megabytes(grown)} MB (goal <= 2 MB: ${grown * 1024 <= 2_000_000 ? "met" : "missed"})`,
    );
    for (const stream of streams) stream.destroy();
  } finally {
    await stopServer(velto);
  }
}

async function healthAtTheStreamLimit(work: string): Promise<void> {
  const { velto, url } = await startVelto(work, "limit");
  const open: net.Socket[] = [];
  try {
    let session = await startSession(url);
    let sessions = 1;
    for (;;) {
      const { socket, status } = await openStream(velto.port, session);
      if (status === 200) {
        open.push(socket);
        continue;
      }
      socket.destroy();
      if (status === 409) {
        session = await startSession(url);
        sessions++;
        continue;
      }
      if (status === 503) break;
      throw new Error(`a stream was answered ${status}`);
    }
    const refused = await Promise.all(Array.from({ length: 16 }, () => openStream(velto.port, session)));
    for (const { socket } of refused) socket.destroy();
    if (refused.some(({ status }) => status !== 503)) throw new Error("a stream beyond the limit was not refused");

    const health: number[] = [];
    for (let i = 0; i < 200; i++) health.push(await timedHealth(velto.port));
    const calls: number[] = [];
    for (let i = 0; i < 50; i++) {
      const start = performance.now();
      await (await post(url, { jsonrpc: "2.0", id: i, method: "tools/call", params: { name: "list_projects", arguments: {} } })).text();
      calls.push(performance.now() - start);
    }
    health.sort((a, b) => a - b);
    calls.sort((a, b) => a - b);
    const slowest = health.at(-1)!;
    console.log(`stream limit reached (${open.length} streams open over ${sessions} sessions, 16 more refused):`);
    console.log(
      `  /health on a new connection (200 probes): median ${percentile(health, 0.5).toFixed(2)} ms, ` +
        `p99 ${percentile(health, 0.99).toFixed(2)} ms, slowest ${slowest.toFixed(2)} ms (goal < 50 ms: ${slowest < 50 ? "met" : "missed"})`,
    );
    console.log(
      `  tools/call list_projects (${cards} cards, 50 calls): median ${percentile(calls, 0.5).toFixed(2)} ms, ` +
        `slowest ${calls.at(-1)!.toFixed(2)} ms`,
    );
  } finally {
    for (const socket of open) socket.destroy();
    await stopServer(velto);
  }
}

const work = await mkdtemp(path.join(tmpdir(), "velto-bench-bounds-"));
try {
  console.log("agent server under misbehaving clients, loopback only");
  await memoryUnderAStuckClient(work);
  await healthAtTheStreamLimit(work);
} finally {
  await rm(work, { recursive: true, force: true });
}
