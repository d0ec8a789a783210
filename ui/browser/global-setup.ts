import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    distDir: string;
  }
}

// The browser tests run against a production build: the one the native build made when
// VELTO_UI_DIST names it, otherwise one built here from the sources as they are now. A build
// left in a folder by an earlier run would test code that has changed since.
export default async function setup(project: TestProject) {
  if (process.env.VELTO_UI_DIST) {
    project.provide("distDir", resolve(process.env.VELTO_UI_DIST));
    return undefined;
  }
  const uiDir = resolve(import.meta.dirname, "..");
  const distDir = mkdtempSync(join(tmpdir(), "velto-ui-test-"));
  const { build } = await import("vite");
  // Vitest sets NODE_ENV to "test", which would give a development build of React (with its
  // doubled effects in StrictMode) instead of the one the window embeds.
  const testEnvironment = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ root: uiDir, logLevel: "warn", build: { outDir: distDir, emptyOutDir: true } });
  } finally {
    process.env.NODE_ENV = testEnvironment;
  }
  project.provide("distDir", distDir);
  return () => rmSync(distDir, { recursive: true, force: true });
}
