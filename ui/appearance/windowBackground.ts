import { detectPlatform } from "../state/platform";
import type { Platform, WindowsVersion } from "../state/types";

/** Red, green, blue, alpha, each 0 to 255. */
export type Rgba = [number, number, number, number];

/**
 * The colour behind the page. A colour mode other than "light" or "dark" never comes from the
 * interface itself; it is shown on the light background, as the root element then lacks the
 * `dark` class too.
 */
export function windowBackgroundColor(
  colorMode: unknown,
  windowsVersion: WindowsVersion,
  platform: Platform = detectPlatform(),
): Rgba {
  const dark = colorMode === "dark";
  if (platform === "windows") {
    if (dark) return [30, 33, 36, 255];
    return windowsVersion === "windows-10" ? [255, 255, 255, 255] : [239, 244, 249, 255];
  }
  return dark ? [23, 23, 23, 255] : [247, 249, 252, 255];
}
