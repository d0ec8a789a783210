import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";
import { iconSetPlugin } from "./vite/iconSetPlugin.ts";

// The web view loads the page from the program's own scheme, so every asset is referenced
// relative to index.html and nothing is fetched from the network.
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss(), iconSetPlugin()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    manifest: true,
    target: "es2022",
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
    // Chinese texts are written as escapes, so every chunk is ASCII: WebKit's JavaScript engine
    // keeps a script's source one byte per character then, not two (see README.md for what that saves).
    rolldownOptions: { output: { charset: "ascii" } },
  },
});
