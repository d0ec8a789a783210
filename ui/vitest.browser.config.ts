import { defineConfig } from "vitest/config";

// Browser tests drive the built page in Debian's Chromium; one browser is shared per file,
// so the files run one after another to keep the machine's two cores free.
export default defineConfig({
  test: {
    include: ["browser/**/*.test.ts"],
    environment: "node",
    globalSetup: ["browser/global-setup.ts"],
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
