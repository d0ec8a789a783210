import { chromium, type Browser } from "playwright-core";

/** Debian's Chromium; no test tool downloads a browser of its own. */
export const chromiumPath = process.env.VELTO_CHROMIUM ?? "/usr/bin/chromium";

// What headless Chromium needs on a build machine without a GPU, a user namespace sandbox or a
// network; Playwright gives every launch a fresh temporary profile.
const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumFlags });
}
