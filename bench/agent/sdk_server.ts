// The comparison server: the smallest agent server the official SDK makes, stateless with JSON
// responses, serving the same catalogue and the same list_projects answer as Velto from the same
// document, loaded afresh for every call as Velto does.
//   node --import tsx sdk_server.ts CATALOGUE.json DOCUMENT.json
// Prints its URL once it listens on a free loopback port.

import { readFile } from "node:fs/promises";
import http from "node:http";
import type { AddressInfo } from "node:net";

import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { CallToolRequestSchema, ListToolsRequestSchema, type Tool } from "@modelcontextprotocol/sdk/types.js";

import { projectSummary, type Document } from "./document.ts";

const [catalogueFile, documentFile] = process.argv.slice(2);
if (!catalogueFile || !documentFile) throw new Error("usage: sdk_server.ts CATALOGUE.json DOCUMENT.json");
const tools = JSON.parse(await readFile(catalogueFile, "utf8")) as Tool[];

function agentServer(): Server {
  const server = new Server({ name: "SDK comparison", version: "1.0.0" }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools }));
  server.setRequestHandler(CallToolRequestSchema, async (request) => {
    if (request.params.name !== "list_projects") {
      return { isError: true, content: [{ type: "text", text: `Unknown tool: ${request.params.name}` }] };
    }
    const document = JSON.parse(await readFile(documentFile!, "utf8")) as Document;
    const value = { projects: document.projects.map((project) => projectSummary(document, project)) };
    return { content: [{ type: "text", text: JSON.stringify(value, null, 2) }], isError: false, structuredContent: value };
  });
  return server;
}

const httpServer = http.createServer(async (request, response) => {
  if (request.method !== "POST" || request.url !== "/mcp") {
    response.writeHead(404).end();
    return;
  }
  // A stateless transport serves one request: the SDK's documented pattern makes both per request.
  const server = agentServer();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  response.on("close", () => {
    void transport.close();
    void server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(request, response);
});
httpServer.keepAliveTimeout = 60_000;
httpServer.listen(0, "127.0.0.1", () => {
  const { port } = httpServer.address() as AddressInfo;
  console.log(`http://127.0.0.1:${port}/mcp`);
});
