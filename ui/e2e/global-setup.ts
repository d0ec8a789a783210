import { existsSync } from "node:fs";
import { resolve } from "node:path";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    distDir: string;
  }
}

// The browser tests run against a production build: the one the native build made when
// VELTO_UI_DIST names it, otherwise ui/dist, built here when it is missing.
export default async function setup(project: TestProject) {
  const uiDir = resolve(import.meta.dirname, "..");
  const distDir = process.env.VELTO_UI_DIST ? resolve(process.env.VELTO_UI_DIST) : resolve(uiDir, "dist");
  if (!existsSync(resolve(distDir, "index.html"))) {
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
  }
  project.provide("distDir", distDir);
}
