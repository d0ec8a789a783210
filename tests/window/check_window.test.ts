// `velto --check-window`, the check a person runs once where Velto is installed, run here on a
// small screen: the window opens hidden and fitted to the screen, the page round-trips its
// bridge, and each step is one line; a step that fails is named and ends the check with 1.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startWindowLab, veltoBinary, type WindowLab } from "./window_session.ts";

interface Outcome {
  code: number;
  out: string;
  err: string;
}

let lab: WindowLab;

// The check, as the person runs it; it must end on its own well within the test's patience.
function checkWindow(): Promise<Outcome> {
  return new Promise((resolve) => {
    execFile(veltoBinary, ["--check-window"], { env: lab.env, timeout: 30_000 }, (error, out, err) =>
      resolve({ code: error ? (typeof error.code === "number" ? error.code : -1) : 0, out, err }),
    );
  });
}

before(async () => {
  // Smaller than 1400 x 860: the window fits itself to the screen, keeping its 960 x 580 minimum.
  lab = await startWindowLab({ screen: "1024x600" });
  await mkdir(path.dirname(lab.configFile), { recursive: true });
});

after(async () => {
  await lab?.stop();
});

describe("velto --check-window", () => {
  test("passes every step, one line each, with the window fitted to the screen", async () => {
    await writeFile(
      lab.configFile,
      JSON.stringify({ projects: [{ id: "p1", title: "Checked", path: lab.root, presets: [] }] }),
    );
    const { code, out, err } = await checkWindow();
    assert.equal(err, "");
    assert.equal(code, 0);
    const lines = out.trimEnd().split("\n");
    const expected = [
      /^engine: WebKitGTK \d+\.\d+\.\d+$/,
      /^window: made hidden, titled Velto, inner size 1024 x 600$/,
      /^page: velto:\/\/localhost\/ loaded with window\.__VELTO__$/,
      /^load_config: the configuration with 1 card$/,
      /^get_mcp_status: the agent server answers at http:\/\/127\.0\.0\.1:\d+\/mcp$/,
      // The lab's fontconfig knows two families.
      /^fonts: 2 font families listed on a worker$/,
      /^event: reached the page$/,
      /^the window works$/,
    ];
    assert.equal(lines.length, expected.length, out);
    lines.forEach((line, index) => assert.match(line, expected[index]!));
  });

  test("names the step that failed and exits with 1", async () => {
    await writeFile(lab.configFile, '{"projects": [');
    const { code, out, err } = await checkWindow();
    assert.equal(code, 1);
    assert.match(out, /^page: velto:\/\/localhost\/ loaded with window\.__VELTO__$/m);
    assert.doesNotMatch(out, /the window works/);
    assert.equal(err, "velto: the window check failed at load_config: 配置文件解析失败: EOF while parsing a list at line 1 column 14\n");
  });
});
