import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize } from "node:path";

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

/** A page on the app's origin that runs no script, for seeding its storage before the app loads. */
export const seedPath = "/__seed";

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/**
 * Serves a built dist folder on 127.0.0.1 the way the desktop shell serves the embedded files:
 * an unknown path is answered with index.html.
 */
export async function serveDist(distDir: string): Promise<StaticServer> {
  const server: Server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    if (path === seedPath) {
      response.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>seed</title>");
      return;
    }
    const relative = normalize(path).replace(/^(\.\.[/\\])+/, "").replace(/^[/\\]+/, "");
    let file = join(distDir, relative === "" ? "index.html" : relative);
    let body: Buffer;
    try {
      body = await readFile(file);
    } catch {
      file = join(distDir, "index.html");
      body = await readFile(file);
    }
    response.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
