import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, readFile, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

import {
  configFile,
  homeEnvironment,
  makeHome,
  startHeadlessVelto,
  veltoBinary,
  type HeadlessVelto,
} from "./velto_process.ts";

interface ToolAnswer {
  isError?: boolean;
  structuredContent?: Record<string, unknown>;
}

interface ProjectSummary {
  id: string;
  name: string;
  path: string;
}

// `velto mcp` as an agent client starts it, and `velto --headless` on the same configuration.
let home: string;
let velto: HeadlessVelto;
let stdioClient: Client;
let httpClient: Client;
const stdioErrors: Error[] = [];

before(async () => {
  home = await makeHome();
  velto = await startHeadlessVelto(home);
  httpClient = new Client({ name: "velto-interop-http", version: "1.0.0" });
  await httpClient.connect(new StreamableHTTPClientTransport(velto.url));
  stdioClient = new Client({ name: "velto-interop-stdio", version: "1.0.0" });
  // A line on standard output that is not a protocol message arrives here.
  stdioClient.onerror = (error) => stdioErrors.push(error);
  await stdioClient.connect(
    new StdioClientTransport({ command: veltoBinary(), args: ["mcp"], env: homeEnvironment(home) }),
  );
});

after(async () => {
  await stdioClient?.close();
  await httpClient?.close();
  if (velto) await velto.stop();
  if (home) await rm(home, { recursive: true, force: true });
  assert.deepEqual(stdioErrors, []);
});

async function structured<T>(client: Client, name: string, args: Record<string, unknown> = {}) {
  const answer = (await client.callTool({ name, arguments: args })) as ToolAnswer;
  assert.equal(answer.isError, false, JSON.stringify(answer));
  return answer.structuredContent as T;
}

test("the handshake over standard input/output names the server", () => {
  assert.deepEqual(stdioClient.getServerVersion(), { name: "VELTO MCP", version: "1.0.1" });
  assert.deepEqual(stdioClient.getServerCapabilities(), {
    resources: { listChanged: true, subscribe: true },
    tools: { listChanged: false },
  });
  assert.match(stdioClient.getInstructions() ?? "", /^Use list_projects to inspect Velto projects/);
});

test("a ping over standard input/output is answered with an empty result", async () => {
  assert.deepEqual(await stdioClient.ping(), {});
});

test("both transports list the same tools", async () => {
  const overStdio = await stdioClient.listTools();
  assert.equal(overStdio.tools.length, 15);
  assert.deepEqual(overStdio, await httpClient.listTools());
});

test("a card created over standard input/output is seen by the HTTP server", async () => {
  const folder = path.join(home, "code", "piped");
  await mkdir(folder, { recursive: true });
  const created = await structured<{ project: ProjectSummary }>(stdioClient, "create_project", {
    path: folder,
  });
  assert.equal(created.project.name, "piped");

  const listed = await structured<{ projects: ProjectSummary[] }>(httpClient, "list_projects");
  assert.deepEqual(
    listed.projects.map((project) => [project.id, project.name, project.path]),
    [[created.project.id, "piped", folder]],
  );
  const stored = JSON.parse(await readFile(configFile(home), "utf8")) as {
    projects: Array<{ id: string }>;
  };
  assert.deepEqual(
    stored.projects.map((project) => project.id),
    [created.project.id],
  );
});

test("velto mcp answers requests only, one line each, and exits 0 when its input ends", async () => {
  const child = spawn(veltoBinary(), ["mcp"], {
    env: { ...process.env, ...homeEnvironment(home) },
    stdio: ["pipe", "pipe", "inherit"],
  });
  let output = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk: string) => (output += chunk));
  const exited = new Promise<number | null>((resolve) => child.once("exit", (code) => resolve(code)));
  child.stdin.end(
    [
      '{"jsonrpc":"2.0","method":"notifications/initialized"}',
      "not json",
      "",
      '{"jsonrpc":"2.0","id":"last","method":"tools/call","params":{"name":"list_categories"}}',
    ].join("\n"),
  );
  assert.equal(await exited, 0);
  assert.ok(output.endsWith("\n"), output);
  const answers = output
    .slice(0, -1)
    .split("\n")
    .map((line) => JSON.parse(line) as { id: unknown; error?: { code: number }; result?: ToolAnswer });
  assert.deepEqual(
    answers.map((answer) => answer.id),
    [null, "last"],
  );
  assert.equal(answers[0]?.error?.code, -32700);
  assert.equal(answers[1]?.result?.isError, false);
});
