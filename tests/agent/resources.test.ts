import assert from "node:assert/strict";
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import {
  ResourceListChangedNotificationSchema,
  ResourceUpdatedNotificationSchema,
} from "@modelcontextprotocol/sdk/types.js";

import {
  configFile,
  homeEnvironment,
  makeHome,
  startHeadlessVelto,
  veltoBinary,
  type HeadlessVelto,
} from "./velto_process.ts";

// What one client heard: the URIs of the updates in order, and how often the list changed.
interface Heard {
  updated: string[];
  listChanged: number;
  waiters: Array<() => void>;
}

function listen(client: Client): Heard {
  const heard: Heard = { updated: [], listChanged: 0, waiters: [] };
  const wake = () => heard.waiters.splice(0).forEach((resolve) => resolve());
  client.setNotificationHandler(ResourceUpdatedNotificationSchema, (notification) => {
    heard.updated.push(notification.params.uri);
    wake();
  });
  client.setNotificationHandler(ResourceListChangedNotificationSchema, () => {
    heard.listChanged += 1;
    wake();
  });
  return heard;
}

// The JSON a resource's text content holds.
function contentValue(read: { contents: Array<Record<string, unknown>> }): Record<string, unknown> {
  const text = read.contents[0]?.["text"];
  assert.equal(typeof text, "string");
  return JSON.parse(text as string) as Record<string, unknown>;
}

async function until(heard: Heard, done: () => boolean, what: string): Promise<void> {
  const deadline = Date.now() + 5000;
  while (!done()) {
    const left = deadline - Date.now();
    if (left <= 0) assert.fail(`not heard in time: ${what}; heard ${JSON.stringify(heard.updated)}`);
    await new Promise<void>((resolve) => {
      heard.waiters.push(resolve);
      setTimeout(resolve, left);
    });
  }
}

// `velto --headless` over HTTP and `velto mcp` over standard input/output on one configuration.
let home: string;
let velto: HeadlessVelto;
let httpClient: Client;
let stdioClient: Client;
let overHttp: Heard;
let overStdio: Heard;

before(async () => {
  home = await makeHome();
  await mkdir(path.dirname(configFile(home)), { recursive: true });
  await writeFile(configFile(home), JSON.stringify({ projects: [] }));
  velto = await startHeadlessVelto(home);
  httpClient = new Client({ name: "velto-resources-http", version: "1.0.0" });
  overHttp = listen(httpClient);
  await httpClient.connect(new StreamableHTTPClientTransport(velto.url));
  stdioClient = new Client({ name: "velto-resources-stdio", version: "1.0.0" });
  overStdio = listen(stdioClient);
  await stdioClient.connect(
    new StdioClientTransport({ command: veltoBinary(), args: ["mcp"], env: homeEnvironment(home) }),
  );
});

after(async () => {
  await stdioClient?.close();
  await httpClient?.close();
  if (velto) await velto.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

test("the resources read as the tools answer", async () => {
  for (const client of [httpClient, stdioClient]) {
    const { resources } = await client.listResources();
    assert.deepEqual(
      resources.map((resource) => resource.uri),
      ["velto://projects", "velto://categories"],
    );
    const { resourceTemplates } = await client.listResourceTemplates();
    assert.deepEqual(
      resourceTemplates.map((template) => template.uriTemplate),
      ["velto://projects/{id}"],
    );
    const read = await client.readResource({ uri: "velto://categories" });
    const listed = await client.callTool({ name: "list_categories", arguments: {} });
    assert.deepEqual(contentValue(read), listed.structuredContent);
  }
});

test("changes reach subscribers over both transports, whoever makes them", async () => {
  for (const client of [httpClient, stdioClient]) {
    await client.subscribeResource({ uri: "velto://projects" });
  }

  // By hand: a card appears in the file.
  await writeFile(
    configFile(home),
    JSON.stringify({ projects: [{ id: "hand", title: "By hand", path: "/work/hand" }] }),
  );
  for (const [name, heard] of [["HTTP", overHttp], ["stdio", overStdio]] as const) {
    await until(heard, () => heard.updated.includes("velto://projects"), `${name}: hand edit`);
    await until(heard, () => heard.listChanged > 0, `${name}: list changed`);
  }

  // By an agent of the other process: the stdio client's own change reaches the HTTP client.
  await stdioClient.subscribeResource({ uri: "velto://projects/hand" });
  const before = overHttp.updated.length;
  const moved = await stdioClient.callTool({
    name: "update_project",
    arguments: { projectId: "hand", title: "Renamed" },
  });
  assert.equal(moved.isError, false);
  await until(overHttp, () => overHttp.updated.length > before, "HTTP: the stdio agent's change");
  await until(
    overStdio,
    () => overStdio.updated.includes("velto://projects/hand"),
    "stdio: its own change of the card",
  );
  const card = await httpClient.readResource({ uri: "velto://projects/hand" });
  assert.equal(contentValue(card)["name"], "Renamed");
});
