import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, beforeEach, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

import {
  configFile,
  fakeProgram,
  homeEnvironment,
  makeHome,
  startHeadlessVelto,
  veltoBinary,
  type HeadlessVelto,
} from "./velto_process.ts";

// The launch tools through the official client, over HTTP and over standard input/output, with
// recording fakes for the terminal and the editor: refused until the user turns launching on,
// then only for what the user launched from Velto in that folder.

interface ToolAnswer {
  isError?: boolean;
  content?: Array<{ type: string; text?: string }>;
  structuredContent?: Record<string, unknown>;
}

interface Start {
  name: string;
  args: string[];
}

const turnedOff = "Launching from agents is turned off in Velto's settings / 已在 Velto 设置中关闭代理启动";

let home: string;
let folder: string;
let terminal: string;
let editor: string;
let records: string;
let velto: HeadlessVelto;
let httpClient: Client;
let stdioClient: Client;

function document(allowAgentLaunch: boolean) {
  return {
    projects: [
      {
        id: "p1",
        title: "Site",
        path: folder,
        presets: [
          { id: "s1", name: "Dev", command: "npm run dev" },
          { id: "s2", name: "Test", command: "npm test" },
        ],
        defaultPresetId: "s1",
      },
    ],
    editors: [{ id: "e1", name: "Fake", command: editor, args: ["--wait", "{path}"] }],
    defaultEditorId: "e1",
    terminals: [{ id: "fake", name: "Fake", kind: "custom", command: terminal }],
    defaultTerminalId: "fake",
    terminal: { kind: "custom", command: terminal },
    ...(allowAgentLaunch ? { mcp: { allowAgentLaunch: true } } : {}),
  };
}

async function store(allowAgentLaunch: boolean) {
  await writeFile(configFile(home), JSON.stringify(document(allowAgentLaunch)));
}

// The programs started so far, each once it has written its line.
async function started(count: number): Promise<Start[]> {
  const until = Date.now() + 10_000;
  for (;;) {
    const text = await readFile(records, "utf8").catch(() => "");
    const lines = text.split("\n").filter((line) => line !== "");
    if (lines.length >= count || Date.now() > until) {
      return lines.map((line) => {
        const { name, args } = JSON.parse(line) as Start;
        return { name, args };
      });
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A terminal's folder and command are its last arguments but the shell.
function terminalRun(start: Start): [string, string, string] {
  return [start.name, start.args.at(-3)!, start.args.at(-2)!];
}

function runVelto(args: string[]) {
  execFileSync(veltoBinary(), args, { env: { ...process.env, ...homeEnvironment(home) } });
}

async function call(client: Client, name: string, args: Record<string, unknown>): Promise<ToolAnswer> {
  return (await client.callTool({ name, arguments: args })) as ToolAnswer;
}

function failureText(answer: ToolAnswer): string {
  assert.equal(answer.isError, true, JSON.stringify(answer));
  return answer.content?.[0]?.text ?? "";
}

before(async () => {
  home = await makeHome();
  folder = path.join(home, "site");
  await mkdir(folder, { recursive: true });
  await mkdir(path.join(home, "bin"));
  terminal = path.join(home, "bin", "fake-terminal");
  editor = path.join(home, "bin", "fake-editor");
  await copyFile(fakeProgram(), terminal);
  await copyFile(fakeProgram(), editor);
  records = path.join(home, "started.jsonl");
  // The fakes find the record through the environment the Velto processes pass on.
  process.env["VELTO_FAKE_RECORD"] = records;
  await mkdir(path.dirname(configFile(home)), { recursive: true });
  await store(false);
  velto = await startHeadlessVelto(home);
  httpClient = new Client({ name: "velto-launch-http", version: "1.0.0" });
  await httpClient.connect(new StreamableHTTPClientTransport(velto.url));
  stdioClient = new Client({ name: "velto-launch-stdio", version: "1.0.0" });
  await stdioClient.connect(
    new StdioClientTransport({
      command: veltoBinary(),
      args: ["mcp"],
      env: { ...homeEnvironment(home), VELTO_FAKE_RECORD: records, PATH: process.env["PATH"] ?? "" },
    }),
  );
});

after(async () => {
  await stdioClient?.close();
  await httpClient?.close();
  if (velto) await velto.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

beforeEach(async () => {
  await rm(records, { force: true });
});

test("the launch tools say they reach past the document", async () => {
  const { tools } = await httpClient.listTools();
  const described = tools
    .filter((tool) => tool.name === "launch_project" || tool.name === "open_project_in_editor")
    .map((tool) => [tool.name, tool.title, tool.annotations]);
  assert.deepEqual(described, [
    [
      "launch_project",
      "Launch project",
      { readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: true },
    ],
    [
      "open_project_in_editor",
      "Open project in editor",
      { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    ],
  ]);
});

test("both tools are refused over either transport until the user turns launching on", async () => {
  await store(false);
  for (const client of [httpClient, stdioClient]) {
    assert.equal(failureText(await call(client, "launch_project", { projectId: "p1" })), turnedOff);
    assert.equal(failureText(await call(client, "open_project_in_editor", { projectId: "p1" })), turnedOff);
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await started(0), []);
});

test("an agent runs only what the user launched from Velto, in the card's terminal", async () => {
  await store(true);
  const refused = failureText(await call(httpClient, "launch_project", { projectName: "Site" }));
  assert.match(refused, /^The user has not launched this command .* must launch it once from Velto/);

  // The window's card launch goes through this command.
  runVelto([
    "invoke",
    "run_in_terminal",
    JSON.stringify({ terminal: { kind: "custom", command: terminal }, dir: folder, command: "npm run dev" }),
  ]);
  assert.equal((await started(1)).length, 1);
  await rm(records);

  const launched = await call(httpClient, "launch_project", { projectName: "Site" });
  assert.equal(launched.isError, false, JSON.stringify(launched));
  assert.deepEqual(launched.structuredContent, {
    preset: { command: "npm run dev", id: "s1", name: "Dev" },
    project: { id: "p1", name: "Site", path: folder },
  });
  assert.deepEqual((await started(1)).map(terminalRun), [["fake-terminal", folder, "npm run dev"]]);

  // The other preset was never launched by the user, until `velto run` launches it.
  await rm(records);
  assert.match(failureText(await call(stdioClient, "launch_project", { projectId: "p1", preset: "test" })), /^The user has not launched/);
  runVelto(["run", "p1", "Test"]);
  assert.equal((await started(1)).length, 1);
  await rm(records);
  const overStdio = await call(stdioClient, "launch_project", { projectId: "p1", preset: "test" });
  assert.equal(overStdio.isError, false, JSON.stringify(overStdio));
  assert.deepEqual((await started(1)).map(terminalRun), [["fake-terminal", folder, "npm test"]]);
});

test("a preset the card does not have is named in the failure", async () => {
  await store(true);
  assert.equal(
    failureText(await call(httpClient, "launch_project", { projectId: "p1", preset: "Deploy" })),
    "Preset not found: Deploy (presets: Dev, Test) / 未找到名为 Deploy 的 Preset（现有：Dev, Test）",
  );
});

test("an agent opens the card in its editor", async () => {
  await store(true);
  const opened = await call(stdioClient, "open_project_in_editor", { projectName: "Site" });
  assert.equal(opened.isError, false, JSON.stringify(opened));
  assert.deepEqual(opened.structuredContent, {
    editor: { id: "e1", name: "Fake" },
    project: { id: "p1", name: "Site", path: folder },
  });
  assert.deepEqual(await started(1), [{ name: "fake-editor", args: ["--wait", folder] }]);
});
