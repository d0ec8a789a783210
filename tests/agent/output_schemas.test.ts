import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFile, mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { Ajv2020 } from "ajv/dist/2020.js";

import {
  configFile,
  fakeProgram,
  homeEnvironment,
  makeHome,
  startHeadlessVelto,
  veltoBinary,
  type HeadlessVelto,
} from "./velto_process.ts";

// Every shape a tool answers with appears at least once: a project with a category and one whose
// category is gone, an editor of its own and the default editor, no default editor at all.
const document = {
  projects: [
    {
      id: "p1",
      title: "Site",
      description: "first",
      path: "/work/site",
      categoryId: "c1",
      editorId: "e2",
      presets: [{ id: "s1", name: "Start", command: "npm start" }],
      defaultPresetId: "s1",
    },
    { id: "p2", title: "Other", path: "/work/other", categoryId: "gone" },
  ],
  categories: [
    { id: "c1", name: "Work" },
    { id: "c2", name: "Home" },
  ],
  editors: [
    { id: "e1", name: "Code", command: "code", args: ["{path}"] },
    { id: "e2", name: "Zed", command: "zed", args: [] },
  ],
  defaultEditorId: "e1",
};

// One successful call of each tool, in an order where each finds what it needs.
const calls: Array<[string, Record<string, unknown>]> = [
  ["list_projects", {}],
  ["get_project", { projectId: "p1" }],
  ["get_project", { projectName: "Other" }],
  ["list_categories", {}],
  ["list_editors", {}],
  ["launch_project", { projectId: "p3" }],
  ["open_project_in_editor", { projectId: "p3" }],
  ["create_category", { name: "Later" }],
  ["update_category", { categoryName: "Later", newName: "Soon" }],
  ["move_project_to_category", { projectId: "p2", categoryName: "Soon" }],
  ["move_project_to_category", { projectId: "p2", categoryId: null }],
  ["delete_category", { categoryName: "Work" }],
  ["create_project", { path: "/work/new", commands: [{ command: "make" }] }],
  ["update_project", { projectId: "p1", editorId: null, categoryName: "Home" }],
  ["delete_project", { projectName: "Other" }],
  ["get_repository_state", { projectId: "p3" }],
  ["discover_projects", { folder: "~" }],
];

let velto: HeadlessVelto;
let client: Client;

before(async () => {
  const home = await makeHome();
  // A card on a real repository, for the repository tools.
  const checkout = path.join(home, "checkout");
  execFileSync("git", ["init", "--quiet", checkout]);
  // It launches too, in a fake terminal and a fake editor, as the user did once before.
  const fake = path.join(home, "fake");
  await copyFile(fakeProgram(), fake);
  const build = { id: "b1", name: "Build", command: "make" };
  const projects = [
    ...document.projects,
    { id: "p3", title: "Checkout", path: checkout, presets: [build], defaultPresetId: "b1", editorId: "e3" },
  ];
  const editors = [...document.editors, { id: "e3", name: "Fake", command: fake, args: ["{path}"] }];
  const terminal = { kind: "custom", command: fake };
  await mkdir(path.dirname(configFile(home)), { recursive: true });
  await writeFile(
    configFile(home),
    JSON.stringify({
      ...document,
      projects,
      editors,
      terminals: [{ id: "fake", name: "Fake", ...terminal }],
      defaultTerminalId: "fake",
      terminal,
      mcp: { allowAgentLaunch: true },
    }),
  );
  execFileSync(veltoBinary(), ["invoke", "run_in_terminal", JSON.stringify({ terminal, dir: checkout, command: "make" })], {
    env: { ...process.env, ...homeEnvironment(home) },
  });
  velto = await startHeadlessVelto(home);
  client = new Client({ name: "velto-output-schemas", version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(velto.url));
});

after(async () => {
  await client?.close();
  if (velto) await velto.stop();
});

test("every tool's successful result matches its own output schema", async () => {
  const { tools } = await client.listTools();
  const ajv = new Ajv2020({ strict: true, allErrors: true });
  const validators = new Map(tools.map((tool) => [tool.name, ajv.compile(tool.outputSchema ?? {})]));
  const called = new Set(calls.map(([name]) => name));
  assert.deepEqual(
    tools.map((tool) => tool.name).filter((name) => !called.has(name)),
    [],
    "a tool without a call here has an unchecked schema",
  );
  for (const [name, args] of calls) {
    const answer = await client.callTool({ name, arguments: args });
    assert.equal(answer.isError, false, `${name}: ${JSON.stringify(answer.content)}`);
    const validate = validators.get(name)!;
    assert.ok(
      validate(answer.structuredContent),
      `${name} ${JSON.stringify(args)}: ${ajv.errorsText(validate.errors)}\n` +
        JSON.stringify(answer.structuredContent),
    );
  }
});

test("a failure carries no structured content for the schema to judge", async () => {
  const answer = await client.callTool({ name: "get_project", arguments: { projectId: "none" } });
  assert.equal(answer.isError, true);
  assert.equal(answer.structuredContent, undefined);
});
