import { describe, expect, it } from "vitest";
import { hexToHsv, hsvForColor, hsvToHex, normalizeHexColor, readHexFieldEdit, saturationValueAt } from "./colorModel";

describe("normalizeHexColor", () => {
  it.each([
    [" #ABCDEF ", "#abcdef"],
    ["abcdef", "#abcdef"],
    ["#1288E8", "#1288e8"],
    ["\t000000\n", "#000000"],
    ["##abcdef", null],
    ["#abcde", null],
    ["#abcdefg", null],
    ["#abc", null],
    ["#ghijkl", null],
    ["# abcdef", null],
    ["", null],
    ["#", null],
  ])("%j is %j", (text, expected) => {
    expect(normalizeHexColor(text)).toBe(expected);
  });
});

describe("hexToHsv", () => {
  it.each([
    ["#ff0000", 0, 1, 1],
    ["#ffff00", 60, 1, 1],
    ["#00ff00", 120, 1, 1],
    ["#00ffff", 180, 1, 1],
    ["#0000ff", 240, 1, 1],
    // Red is the largest channel and blue exceeds green: the hue comes out negative and is raised.
    ["#ff00ff", 300, 1, 1],
    ["#ff0080", 360 - 60 * (128 / 255), 1, 1],
    ["#1288e8", 60 * ((18 - 136) / 214 + 4), 214 / 232, 232 / 255],
    ["#808080", 0, 0, 128 / 255],
    ["#000000", 0, 0, 0],
    ["#ffffff", 0, 0, 1],
  ])("%s is h %d, s %d, v %d", (color, h, s, v) => {
    const hsv = hexToHsv(color);
    expect(hsv.h).toBeCloseTo(h, 9);
    expect(hsv.s).toBeCloseTo(s, 9);
    expect(hsv.v).toBeCloseTo(v, 9);
  });
});

describe("hsvToHex", () => {
  it.each([
    // One per 60° sector; the middle channel is 127.5, which rounds up.
    [30, 1, 1, "#ff8000"],
    [90, 1, 1, "#80ff00"],
    [150, 1, 1, "#00ff80"],
    [210, 1, 1, "#0080ff"],
    [270, 1, 1, "#8000ff"],
    [330, 1, 1, "#ff0080"],
    [360, 1, 1, "#ff0000"],
    [200, 0, 0.5, "#808080"],
    [200, 1, 0, "#000000"],
    [200, 0, 1, "#ffffff"],
  ])("h %d, s %d, v %d is %s", (h, s, v, expected) => {
    expect(hsvToHex({ h, s, v })).toBe(expected);
  });

  it.each(["#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff", "#000000", "#ffffff", "#808080", "#7f7f7f", "#010101", "#1288e8", "#2563eb", "#fe0102"])(
    "%s survives the trip through hue, saturation and value",
    (color) => {
      expect(hsvToHex(hexToHsv(color))).toBe(color);
    },
  );

  it("brings back every colour on a coarse grid of the whole cube", () => {
    const steps = [0, 1, 2, 63, 64, 127, 128, 129, 191, 200, 253, 254, 255];
    const hex = (channel: number) => channel.toString(16).padStart(2, "0");
    const misses: string[] = [];
    for (const r of steps)
      for (const g of steps)
        for (const b of steps) {
          const color = `#${hex(r)}${hex(g)}${hex(b)}`;
          if (hsvToHex(hexToHsv(color)) !== color) misses.push(color);
        }
    expect(misses).toEqual([]);
  });
});

describe("hsvForColor", () => {
  const greyWithHue = { h: 200, s: 0, v: 0.5 };

  it("keeps the hue of a grey when the colour it is given is the one it shows", () => {
    expect(hsvForColor("#808080", greyWithHue)).toBe(greyWithHue);
  });

  it("takes another colour as it is", () => {
    expect(hsvForColor("#ff0000", greyWithHue)).toEqual({ h: 0, s: 1, v: 1 });
  });
});

describe("readHexFieldEdit", () => {
  it.each([
    ["abcde", "#abcde", null],
    ["abcdef", "#abcdef", "#abcdef"],
    ["#ABCDEF", "#ABCDEF", "#abcdef"],
    ["", "#", null],
    ["#abcdefg", "#abcdefg", null],
    // A trailing blank still names the colour, though the text is not a clean "#rrggbb".
    ["ABCDEF ", "#ABCDEF ", "#abcdef"],
  ])("%j shows %j and names %j", (input, text, color) => {
    expect(readHexFieldEdit(input)).toEqual({ text, color });
  });
});

describe("saturationValueAt", () => {
  it.each([
    [0, 0, 0, 1],
    [256, 144, 1, 0],
    [64, 36, 0.25, 0.75],
    // Dragged beyond the area's edges.
    [-40, -10, 0, 1],
    [400, 500, 1, 0],
  ])("(%d, %d) in a 256 × 144 area is s %d, v %d", (x, y, s, v) => {
    expect(saturationValueAt(x, y, 256, 144)).toEqual({ s, v });
  });

  it("reads a collapsed area as its top left corner rather than as no number", () => {
    expect(saturationValueAt(10, 10, 0, 0)).toEqual({ s: 0, v: 1 });
  });
});
