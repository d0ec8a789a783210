import { spawn, type ChildProcess } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The binary under test: VELTO_BINARY when set, else the release build of scripts/build.
export function veltoBinary(): string {
  return process.env["VELTO_BINARY"] ?? path.join(repository, "build/release/velto");
}

export interface HeadlessVelto {
  url: URL;
  home: string;
  configFile: string;
  stop(signal?: NodeJS.Signals): Promise<number | null>;
}

// A fresh folder to serve as HOME, with the configuration under its .config.
export async function makeHome(): Promise<string> {
  return await mkdtemp(path.join(tmpdir(), "velto-interop-"));
}

// What a Velto process needs to find its configuration in `home`.
export function homeEnvironment(home: string): Record<string, string> {
  return { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config") };
}

export function configFile(home: string): string {
  return path.join(home, ".config", "com.velto.app", "velto.json");
}

// `velto --headless --port 0` with its configuration and HOME in `home`, by default a fresh
// folder of its own that stop() removes.
export async function startHeadlessVelto(sharedHome?: string): Promise<HeadlessVelto> {
  const home = sharedHome ?? (await makeHome());
  const child: ChildProcess = spawn(veltoBinary(), ["--headless", "--port", "0"], {
    env: { ...process.env, ...homeEnvironment(home) },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise<number | null>((resolve) => child.once("exit", (code) => resolve(code)));
  const firstLine = await new Promise<string>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => resolve(line));
    child.once("exit", (code) => reject(new Error(`velto --headless exited with ${code}`)));
    child.once("error", reject);
  });
  return {
    url: new URL(firstLine),
    home,
    configFile: configFile(home),
    async stop(signal: NodeJS.Signals = "SIGTERM") {
      child.kill(signal);
      const code = await exited;
      if (sharedHome === undefined) await rm(home, { recursive: true, force: true });
      return code;
    },
  };
}

// The recording fake program of the native tests, standing in for terminals and editors: it
// appends a JSON line about each start (its name, arguments, folder) to $VELTO_FAKE_RECORD.
export function fakeProgram(): string {
  return process.env["VELTO_FAKE_PROGRAM"] ?? path.join(repository, "build/release/tests/native/velto_fake_program");
}
