import { availableParallelism } from "node:os";

import { defineConfig } from "vitest/config";

// Browser tests drive the built page in Debian's Chromium. Each file launches its own browser
// with a fresh profile and serves the page on a port of its own, so files run side by side, one
// per core.
export default defineConfig({
  test: {
    include: ["browser/**/*.test.ts"],
    environment: "node",
    globalSetup: ["browser/global-setup.ts"],
    fileParallelism: true,
    maxWorkers: availableParallelism(),
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
