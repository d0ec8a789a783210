import { defineConfig } from "vitest/config";
import { iconSetPlugin } from "./vite/iconSetPlugin.ts";

// Unit tests of the pure logic; they run in Node without a page.
export default defineConfig({
  plugins: [iconSetPlugin()],
  test: {
    include: ["{state,appearance,i18n,shell,components,board,dialogs,palette}/**/*.test.ts"],
    environment: "node",
  },
});
