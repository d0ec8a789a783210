import type { Platform, WindowsVersion } from "./types";

/** The browser's platform string, or empty text when the code runs without a browser. */
export function browserPlatformText(): string {
  return typeof navigator === "undefined" ? "" : (navigator.platform ?? "");
}

export function detectPlatform(platformText: string = browserPlatformText()): Platform {
  const text = platformText.toLowerCase();
  if (text.includes("win")) return "windows";
  if (text.includes("mac")) return "macos";
  if (text.includes("linux")) return "linux";
  return "unknown";
}

export function isWindows(platform: Platform = detectPlatform()): boolean {
  return platform === "windows";
}

export function isMacOS(platform: Platform = detectPlatform()): boolean {
  return platform === "macos";
}

/** The part of User-Agent Client Hints the version detection asks for. */
export interface PlatformVersionHints {
  getHighEntropyValues(hints: string[]): Promise<{ platformVersion?: string }>;
}

function browserClientHints(): PlatformVersionHints | undefined {
  if (typeof navigator === "undefined") return undefined;
  return (navigator as Navigator & { userAgentData?: PlatformVersionHints }).userAgentData;
}

/**
 * Windows 11 reports a platformVersion major of 13 or more; Windows 10 reports less, and
 * browsers without client hints are treated as Windows 10.
 */
export async function detectWindowsVersion(
  platform: Platform = detectPlatform(),
  hints: PlatformVersionHints | undefined = browserClientHints(),
): Promise<WindowsVersion> {
  if (platform !== "windows") return "windows-11";
  let platformVersion: string | undefined;
  try {
    platformVersion = (await hints?.getHighEntropyValues(["platformVersion"]))?.platformVersion;
  } catch {
    platformVersion = undefined;
  }
  const major = Number((platformVersion ?? "").split(".")[0]);
  return Number.isFinite(major) && major < 13 ? "windows-10" : "windows-11";
}
