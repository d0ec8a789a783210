// Velto on the session bus, each test on a private bus of its own: one window per session
// (a second start raises it, `--palette` asks it for the palette), and the desktop search's
// provider as GNOME Shell and KRunner call it through `gdbus`.
import assert from "node:assert/strict";
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { startWindowLab, veltoBinary, type WindowLab } from "./window_session.ts";

const run = promisify(execFile);

async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, timeoutMs = 15_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await probe();
    if (found !== undefined) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function exitOf(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => child.once("exit", (code) => resolve(code)));
}

interface PrivateBus {
  address: string;
  child: ChildProcess;
}

// A session bus that starts the search provider of this build from its own service folder.
async function startBus(folder: string): Promise<PrivateBus> {
  const services = path.join(folder, "services");
  await mkdir(services, { recursive: true });
  await writeFile(
    path.join(services, "com.velto.app.SearchProvider.service"),
    `[D-BUS Service]\nName=com.velto.app.SearchProvider\nExec=${veltoBinary} --search-provider\n`,
  );
  const config = path.join(folder, "bus.conf");
  await writeFile(
    config,
    `<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>${services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const child = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let text = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve(text.trim());
    });
    child.once("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
    child.once("error", reject);
  });
  return { address, child };
}

// Each run of a recorder leaves one file in the records folder: its name, its current folder and
// its arguments, separated by NULs. Run as "terminal" it then runs what follows -e.
async function writeRecorders(folder: string) {
  const records = path.join(folder, "records");
  await mkdir(records, { recursive: true });
  const script = `#!/bin/sh
name=$(basename "$0")
record='${records}'/$name.$$
printf '%s\\0' "$name" "$PWD" "$@" > "$record.part" && mv "$record.part" "$record"
if [ "$name" = terminal ] && [ "$1" = -e ]; then shift; exec "$@"; fi
`;
  const program = (name: string) => path.join(folder, name);
  for (const name of ["terminal", "shell", "editor"]) {
    await writeFile(program(name), script);
    await chmod(program(name), 0o755);
  }
  const runs = async (name: string) => {
    const found: { folder: string; args: string[] }[] = [];
    for (const file of await readdir(records)) {
      if (!file.startsWith(`${name}.`) || file.endsWith(".part")) continue;
      const [, recordedFolder, ...args] = (await readFile(path.join(records, file), "utf8")).split("\0");
      args.pop();
      found.push({ folder: recordedFolder!, args });
    }
    return found;
  };
  return { terminal: program("terminal"), shell: program("shell"), editor: program("editor"), runs };
}

let lab: WindowLab;
let busFolder: string;
let bus: PrivateBus;
let recorders: Awaited<ReturnType<typeof writeRecorders>>;
let env: NodeJS.ProcessEnv;
let projectFolder: string;

before(async () => {
  busFolder = await mkdtemp(path.join(tmpdir(), "velto-bus-"));
  bus = await startBus(busFolder);
  recorders = await writeRecorders(path.join(busFolder, "recorders"));
  // The windows, the driver's among them, and the programs they start all see the private bus.
  lab = await startWindowLab({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address, SHELL: recorders.shell } });
  env = lab.env;
  // Services the bus starts get its activation environment: the test's home and recorders.
  const activation = ["HOME", "XDG_CONFIG_HOME", "SHELL", "PATH"].map((name) => `'${name}': '${env[name]}'`);
  await run(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
     "org.freedesktop.DBus.UpdateActivationEnvironment", `{${activation.join(", ")}}`],
    { env },
  );
  projectFolder = path.join(lab.root, "work", "atlas");
  await mkdir(projectFolder, { recursive: true });
  await mkdir(path.dirname(lab.configFile), { recursive: true });
  await writeFile(
    lab.configFile,
    JSON.stringify({
      projects: [
        { id: "notes", title: "Notes", path: path.join(lab.root, "work", "notes"), presets: [] },
        {
          id: "atlas",
          title: "Atlas Maps",
          path: projectFolder,
          presets: [{ id: "start", name: "Start", command: "echo mapped" }],
          defaultPresetId: "start",
        },
      ],
      editors: [{ id: "recorder", name: "Recording Editor", command: recorders.editor, args: ["{path}"] }],
      defaultEditorId: "recorder",
      terminals: [{ id: "recorder", name: "Recording Terminal", kind: "custom", command: recorders.terminal }],
      defaultTerminalId: "recorder",
      terminal: { kind: "custom", command: recorders.terminal },
      appearance: { language: "en-US" },
    }),
  );
});

after(async () => {
  await lab?.stop();
  bus?.child.kill();
  if (bus) await exitOf(bus.child);
  if (busFolder) await rm(busFolder, { recursive: true, force: true });
});

async function gdbus(method: string, ...args: string[]): Promise<string> {
  const { stdout } = await run(
    "gdbus",
    ["call", "--session", "--dest", "com.velto.app.SearchProvider", "--object-path", "/com/velto/app/SearchProvider", "--method", method, ...args],
    { env },
  );
  return stdout.trim();
}

describe("the desktop search's provider, started by the bus", () => {
  // The folders sit under a temporary folder with a random name, whose letters may match a query
  // in the path (the lowest weight): a title match comes first, whatever follows.
  test("GNOME Shell finds a card by its letters and gets its title, folder and icon", async () => {
    assert.match(await gdbus("org.gnome.Shell.SearchProvider2.GetInitialResultSet", "['am']"), /^\(\['atlas'[\],]/);
    assert.match(
      await gdbus("org.gnome.Shell.SearchProvider2.GetSubsearchResultSet", "['atlas']", "['no', 'tes']"),
      /^\(\['notes'[\],]/,
    );
    assert.equal(await gdbus("org.gnome.Shell.SearchProvider2.GetInitialResultSet", "['项目']"), "(@as [],)");
    const metas = await gdbus("org.gnome.Shell.SearchProvider2.GetResultMetas", "['atlas', 'gone']");
    assert.match(metas, /'id': <'atlas'>/);
    assert.match(metas, /'name': <'Atlas Maps'>/);
    assert.ok(metas.includes(`'description': <'${projectFolder}'>`), metas);
    assert.match(metas, /'gicon': <'com.velto.app'>/);
    assert.doesNotMatch(metas, /gone/);
  });

  test("KRunner gets the same cards, and Open in editor as an action", async () => {
    const matches = await gdbus("org.kde.krunner1.Match", "atlas");
    assert.ok(matches.startsWith(`([('atlas', 'Atlas Maps', 'com.velto.app', 30, 1.0, {'subtext': <'${projectFolder}'>})`), matches);
    assert.equal(await gdbus("org.kde.krunner1.Match", ""), "(@a(sssida{sv}) [],)");
    assert.equal(await gdbus("org.kde.krunner1.Actions"), "([('open-in-editor', 'Open in editor', 'document-open')],)");
  });

  test("activating a result runs the card's default preset and marks it as used", async () => {
    await gdbus("org.gnome.Shell.SearchProvider2.ActivateResult", "atlas", "['atlas']", "0");
    const [shellRun] = await waitFor("the preset to run in the recording terminal", async () => {
      const runs = (await recorders.runs("shell")).filter((entry) => entry.args[0] === "-i");
      return runs.length > 0 ? runs : undefined;
    });
    assert.deepEqual(shellRun, { folder: projectFolder, args: ["-i", "-c", "echo mapped"] });
    const stored = await waitFor("the stamp", async () => {
      const document = JSON.parse(await readFile(lab.configFile, "utf8"));
      return typeof document.projects[1].lastOpenedAt === "number" ? document : undefined;
    });
    assert.equal(stored.projects[0].lastOpenedAt, undefined);

    await gdbus("org.kde.krunner1.Run", "atlas", "open-in-editor");
    const [editorRun] = await waitFor("the editor", async () => {
      const runs = await recorders.runs("editor");
      return runs.length > 0 ? runs : undefined;
    });
    assert.deepEqual(editorRun!.args, [projectFolder]);
  });
});

// The windows here are Velto as users start it, not under automation: nothing drives them, they
// are counted on the X server (GTK's small client leader window of each process aside).
async function veltoWindows(): Promise<number> {
  const { stdout } = await run("xwininfo", ["-root", "-tree"], { env });
  return stdout.split("\n").filter((line) => {
    const size = /\("com\.velto\.app" "Com\.velto\.app"\)\s+(\d+)x(\d+)/.exec(line);
    return size !== null && Number(size[1]) > 100;
  }).length;
}

function startVelto(args: string[], extra: NodeJS.ProcessEnv = {}): ChildProcess {
  return spawn(veltoBinary, args, { env: { ...env, ...extra }, stdio: ["ignore", "ignore", "pipe"] });
}

describe("one window per session", () => {
  test("a second velto raises the first and exits, and so does velto --palette", async (t) => {
    const first = startVelto([]);
    t.after(async () => {
      first.kill();
      await exitOf(first);
    });
    await waitFor("the first window", async () => ((await veltoWindows()) === 1 ? true : undefined));
    for (const args of [[], ["--palette"]]) {
      const second = startVelto(args);
      assert.equal(await exitOf(second), 0, `velto ${args.join(" ")}`);
    }
    assert.equal(first.exitCode, null, "the first window is still open");
    assert.equal(await veltoWindows(), 1);
  });

  test("the window check runs beside the session's window and is never handed to it", async (t) => {
    const first = startVelto([]);
    t.after(async () => {
      first.kill();
      await exitOf(first);
    });
    await waitFor("the first window", async () => ((await veltoWindows()) === 1 ? true : undefined));
    const { stdout } = await run(veltoBinary, ["--check-window"], { env, timeout: 30_000 });
    assert.match(stdout, /^event: reached the page\nthe window works\n$/m);
    assert.equal(first.exitCode, null, "the first window is still open");
  });

  test("without a session bus each start still opens its window", async (t) => {
    const alone = startVelto([], { DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(lab.root, "no-bus")}` });
    t.after(async () => {
      alone.kill();
      await exitOf(alone);
    });
    await waitFor("the window", async () => ((await veltoWindows()) === 1 ? true : undefined));
    assert.equal(alone.exitCode, null);
  });

  test("automation windows never give way to the session's Velto", async (t) => {
    const first = startVelto([]);
    await waitFor("the first window", async () => ((await veltoWindows()) === 1 ? true : undefined));
    const driven = await lab.open(veltoBinary, ["--automation", "--palette"]);
    t.after(async () => {
      await driven.quit().catch(() => undefined);
      first.kill();
      await exitOf(first);
    });
    assert.equal(await veltoWindows(), 2);
    // A palette asked for as the window starts waits in the bridge for the page's first listener:
    // this script's, or the interface's own, which then shows the palette's field.
    const heard = await driven.executeAsyncScript<string>(`
      const done = arguments[arguments.length - 1];
      const timer = setTimeout(() => done(document.querySelector("input[role=combobox]") ? "shown" : "lost"), 5000);
      window.__VELTO__.listen("velto-open-palette", (payload) => {
        clearTimeout(timer);
        done(JSON.stringify(payload));
      });`);
    assert.ok(heard === "null" || heard === "shown", heard);
  });
});

