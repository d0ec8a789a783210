import { invoke, isDesktopApp, setWindowBackground } from "../shell";
import { detectPlatform } from "../state/platform";
import type { Platform, WindowsVersion } from "../state/types";
import { resolveFont } from "./fonts";
import { normalizeAppearance } from "./normalize";
import { themeForMode } from "./theme";
import { windowBackgroundColor, type Rgba } from "./windowBackground";

/** The custom properties the style sheet reads, as one application of the appearance sets them. */
export function appearanceProperties(
  appearance: unknown,
  windowsVersion: WindowsVersion,
  platform: Platform = detectPlatform(),
): Record<string, string> {
  const normalized = normalizeAppearance(appearance);
  const theme = themeForMode(normalized.themeColor, normalized.colorMode);
  const [red, green, blue] = windowBackgroundColor(normalized.colorMode, windowsVersion, platform);
  return {
    "--app-font-family": resolveFont(normalized.interfaceFont).stack,
    "--app-accent": theme.accent,
    "--app-accent-hover": theme.hover,
    "--app-accent-divider": theme.divider,
    "--app-accent-soft": theme.soft,
    "--app-accent-border": theme.border,
    "--app-window-background": `${red} ${green} ${blue}`,
  };
}

// The native window shows its own colour at the edges and while resizing; failures there are
// cosmetic, so they go to the console and never hold up the next application.
function colorNativeWindow([red, green, blue, alpha]: Rgba): void {
  setWindowBackground([red, green, blue, alpha]).catch((error: unknown) => {
    console.warn("Failed to update window background color", error);
  });
  invoke("set_window_background_color", {
    red: red / 255,
    green: green / 255,
    blue: blue / 255,
    alpha: alpha / 255,
  }).catch((error: unknown) => {
    console.warn("Failed to update native titlebar background color", error);
  });
}

let transitionsPaused: HTMLStyleElement | null = null;

// A new colour mode or accent restyles every element at once. With the controls' colour
// transitions paused for that frame it is one quick pass and the window changes in one step,
// instead of hundreds of fades started together and restyled frame after frame.
function pauseTransitionsForAFrame(page: Document): void {
  if (transitionsPaused) return;
  const pause = page.createElement("style");
  pause.textContent = "*, *::before, *::after { transition: none !important; }";
  page.head.append(pause);
  transitionsPaused = pause;
  requestAnimationFrame(() => {
    setTimeout(() => {
      pause.remove();
      transitionsPaused = null;
    });
  });
}

/** Shows an appearance on the page's root element and, inside the desktop shell, on the window. */
export function applyAppearance(
  appearance: unknown,
  windowsVersion: WindowsVersion,
  platform: Platform = detectPlatform(),
  root: HTMLElement = document.documentElement,
): void {
  const normalized = normalizeAppearance(appearance);
  const dark = normalized.colorMode === "dark";
  const properties = Object.entries(appearanceProperties(normalized, windowsVersion, platform));
  const changed = properties.filter(([property, value]) => root.style.getPropertyValue(property) !== value);
  // The first application comes before the screens have been styled, so nothing can fade yet;
  // pausing would only restyle the whole page once more when the pause ends.
  const first = root.style.getPropertyValue("--app-font-family") === "";
  if (!first && (root.classList.contains("dark") !== dark || changed.length > 0)) pauseTransitionsForAFrame(root.ownerDocument);
  // Only what differs is written: an unchanged value would still make the page restyle itself.
  root.classList.toggle("dark", dark);
  if (root.lang !== normalized.language) root.lang = normalized.language;
  for (const [property, value] of changed) root.style.setProperty(property, value);
  if (isDesktopApp()) colorNativeWindow(windowBackgroundColor(normalized.colorMode, windowsVersion, platform));
}
