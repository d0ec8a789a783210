// Starting and stopping the servers the benchmarks measure, and reading their memory.

import { spawn, type ChildProcess } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createInterface } from "node:readline";

export interface RunningServer {
  process: ChildProcess;
  port: number;
}

// Starts a server process that prints its URL as its first line.
export async function startServer(command: string, args: string[], env: NodeJS.ProcessEnv): Promise<RunningServer> {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "inherit"] });
  const line = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`${command} exited with ${code}`)));
    child.once("error", reject);
  });
  const url = new URL(line);
  if (url.hostname !== "127.0.0.1") throw new Error(`not a loopback server: ${line}`);
  return { process: child, port: Number(url.port) };
}

export async function stopServer(server: RunningServer): Promise<void> {
  const exited = new Promise((resolve) => server.process.once("exit", resolve));
  server.process.kill("SIGTERM");
  await exited;
}

// Resident memory of a process in KiB: now, and the most it ever had.
export async function residentMemory(pid: number): Promise<{ rss: number; peak: number }> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? NaN);
  return { rss: field("VmRSS"), peak: field("VmHWM") };
}
