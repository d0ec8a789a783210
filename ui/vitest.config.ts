import { defineConfig } from "vitest/config";

// Unit tests of the pure logic; they run in Node without a page.
export default defineConfig({
  test: {
    include: ["{state,appearance,i18n,shell,components,board,dialogs}/**/*.test.ts"],
    environment: "node",
  },
});
