// How long a hand edit of the configuration file takes to reach a client subscribed to
// velto://projects as notifications/resources/updated, measured from the moment the new file is
// in place.

import { rename, writeFile } from "node:fs/promises";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { ResourceUpdatedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";

import { benchmarkDocument } from "./document.ts";

export async function notificationLatencies(url: URL, documentFile: string, rounds: number): Promise<number[]> {
  const client = new Client({ name: "velto-bench-notifications", version: "1.0.0" });
  let heard: (() => void) | null = null;
  client.setNotificationHandler(ResourceUpdatedNotificationSchema, () => heard?.());
  await client.connect(new StreamableHTTPClientTransport(url));
  await client.subscribeResource({ uri: "velto://projects" });
  const latencies: number[] = [];
  const document = benchmarkDocument(100);
  try {
    for (let round = 0; round < rounds; round++) {
      document.projects[0]!.title = `Edited ${round}`;
      const notified = new Promise<void>((resolve, reject) => {
        heard = resolve;
        setTimeout(() => reject(new Error("no notification within 5 s")), 5000);
      });
      // As editors save: a new file renamed over the old one.
      const staged = `${documentFile}.edit`;
      await writeFile(staged, JSON.stringify(document, null, 2));
      const start = performance.now();
      await rename(staged, documentFile);
      await notified;
      latencies.push(performance.now() - start);
      // Lets the watch settle before the next edit, as edits by hand are far apart.
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  } finally {
    await client.close();
  }
  return latencies;
}
