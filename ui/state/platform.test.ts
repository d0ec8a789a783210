import { describe, expect, it } from "vitest";
import { detectPlatform, detectWindowsVersion, type PlatformVersionHints } from "./platform";

describe("detectPlatform", () => {
  it.each([
    ["Win32", "windows"],
    ["MacIntel", "macos"],
    ["Linux x86_64", "linux"],
    ["", "unknown"],
    ["FreeBSD amd64", "unknown"],
    // "darwin" contains "win": the order of the tests decides, as it does in the browser.
    ["Darwin", "windows"],
  ])("%j is %s", (platformText, expected) => {
    expect(detectPlatform(platformText)).toBe(expected);
  });
});

function hints(answer: () => Promise<{ platformVersion?: string }>): PlatformVersionHints {
  return { getHighEntropyValues: answer };
}

describe("detectWindowsVersion", () => {
  it.each([
    ["10.0.0", "windows-10"],
    ["12.9", "windows-10"],
    ["13.0.0", "windows-11"],
    ["15.0.0", "windows-11"],
    ["", "windows-10"],
    ["not a number", "windows-11"],
  ])("platformVersion %j gives %s", async (platformVersion, expected) => {
    await expect(detectWindowsVersion("windows", hints(async () => ({ platformVersion })))).resolves.toBe(expected);
  });

  it("treats Windows without client hints, or with hints that fail, as Windows 10", async () => {
    await expect(detectWindowsVersion("windows", undefined)).resolves.toBe("windows-10");
    await expect(detectWindowsVersion("windows", hints(async () => ({})))).resolves.toBe("windows-10");
    await expect(
      detectWindowsVersion("windows", hints(() => Promise.reject(new Error("denied")))),
    ).resolves.toBe("windows-10");
  });

  it("answers windows-11 without asking on other platforms", async () => {
    const asked: string[] = [];
    const recording = hints(async () => {
      asked.push("asked");
      return { platformVersion: "10.0.0" };
    });
    await expect(detectWindowsVersion("linux", recording)).resolves.toBe("windows-11");
    expect(asked).toEqual([]);
  });
});
