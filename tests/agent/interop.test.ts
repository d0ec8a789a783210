import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

import { startHeadlessVelto, type HeadlessVelto } from "./velto_process.ts";

interface ToolAnswer {
  isError?: boolean;
  content: Array<{ type: string; text?: string }>;
  structuredContent?: Record<string, unknown>;
}

interface ProjectDetail {
  id: string;
  name: string;
  path: string;
  description?: string;
  category: { id: string | null; name: string };
  commands: Array<{ name: string; command: string }>;
}

let velto: HeadlessVelto;
let client: Client;

async function call(name: string, args: Record<string, unknown> = {}): Promise<ToolAnswer> {
  return (await client.callTool({ name, arguments: args })) as ToolAnswer;
}

// A successful tool answer: the structured value, which the text repeats in indented form.
async function value<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await call(name, args);
  assert.equal(answer.isError, false, JSON.stringify(answer.content));
  assert.equal(answer.content[0]?.text, JSON.stringify(answer.structuredContent, sortedKeys, 2));
  return answer.structuredContent as T;
}

function sortedKeys(_key: string, member: unknown): unknown {
  if (member === null || typeof member !== "object" || Array.isArray(member)) return member;
  return Object.fromEntries(Object.entries(member).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

before(async () => {
  velto = await startHeadlessVelto();
  client = new Client({ name: "velto-interop", version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(velto.url));
});

after(async () => {
  await client?.close();
  if (velto) assert.equal(await velto.stop(), 0, "velto --headless stops cleanly on SIGTERM");
});

test("the handshake names the server and its instructions", () => {
  assert.deepEqual(client.getServerVersion(), { name: "VELTO MCP", version: "1.0.1" });
  assert.deepEqual(client.getServerCapabilities(), {
    resources: { listChanged: true, subscribe: true },
    tools: { listChanged: false },
  });
  assert.match(client.getInstructions() ?? "", /^Use list_projects to inspect Velto projects/);
});

test("a ping is answered with an empty result", async () => {
  assert.deepEqual(await client.ping(), {});
});

test("the tools in catalogue order, the repository queries and the launch tools after the eleven", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((tool) => tool.name),
    [
      "list_projects",
      "get_project",
      "list_categories",
      "list_editors",
      "create_category",
      "update_category",
      "delete_category",
      "move_project_to_category",
      "create_project",
      "update_project",
      "delete_project",
      "get_repository_state",
      "discover_projects",
      "launch_project",
      "open_project_in_editor",
    ],
  );
  const create = tools.find((tool) => tool.name === "create_project");
  assert.deepEqual(create?.inputSchema.required, ["path"]);
});

test("an agent manages a project card from a path to its deletion", async () => {
  const folder = path.join(velto.home, "code", "demo-app");
  await mkdir(folder, { recursive: true });

  const created = await value<{ project: ProjectDetail; optionalFields: string[] }>("create_project", {
    path: "~/code/demo-app/",
  });
  assert.equal(created.project.name, "demo-app");
  assert.equal(created.project.path, `${folder}/`);
  assert.deepEqual(created.project.commands, [{ name: "Start", command: "./start.sh" }]);
  assert.deepEqual(created.optionalFields, [
    "description",
    "categoryName/categoryId",
    "editorName/editorId",
    "commands",
  ]);
  const id = created.project.id;
  assert.match(id, /^mcp-\d+-\d+$/);

  const listed = await value<{ projects: ProjectDetail[] }>("list_projects");
  assert.deepEqual(
    listed.projects.map((project) => [project.id, project.name]),
    [[id, "demo-app"]],
  );

  const updated = await value<{ project: ProjectDetail }>("update_project", {
    projectId: id,
    name: "Demo",
    description: "  A small demo  ",
    commands: [{ name: "Dev", command: "npm run dev" }],
  });
  assert.equal(updated.project.name, "Demo");
  assert.equal(updated.project.description, "A small demo");
  assert.deepEqual(updated.project.commands, [{ name: "Dev", command: "npm run dev" }]);

  const category = await value<{ category: { id: string; name: string } }>("create_category", {
    name: "Work",
  });
  const moved = await value<{ project: ProjectDetail }>("move_project_to_category", {
    projectName: "Demo",
    categoryName: "Work",
  });
  assert.deepEqual(moved.project.category, { id: category.category.id, name: "Work" });
  const categories = await value<{ categories: Array<{ name: string; projectCount: number }> }>(
    "list_categories",
  );
  assert.equal(categories.categories.find((entry) => entry.name === "Work")?.projectCount, 1);

  const stored = JSON.parse(await readFile(velto.configFile, "utf8")) as {
    projects: Array<{ id: string; title: string; categoryId: string | null }>;
  };
  assert.deepEqual(
    stored.projects.map((project) => [project.id, project.title, project.categoryId]),
    [[id, "Demo", category.category.id]],
  );

  const deleted = await value<{ deletedProject: { id: string; name: string } }>("delete_project", {
    id,
  });
  assert.deepEqual(deleted.deletedProject, { id, name: "Demo", path: `${folder}/` });
  assert.deepEqual(await value("list_projects"), { projects: [] });
});

test("a tool failure arrives as a result marked isError", async () => {
  const answer = await call("get_project", { projectId: "no-such-project" });
  assert.equal(answer.isError, true);
  assert.deepEqual(answer.content, [{ type: "text", text: "Project not found" }]);
  assert.equal(answer.structuredContent, undefined);

  const missingPath = await call("create_project", {});
  assert.equal(missingPath.isError, true);
  assert.equal(
    missingPath.content[0]?.text,
    "Project path is required. Ask the user for the local project path.",
  );
});
