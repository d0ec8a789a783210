import { describe, expect, it } from "vitest";
import { outlineIcon, type IconNode } from "./iconOutline";

// How the outlines look is the browser tests' question (every icon of the set, pixel by pixel);
// these are the cases the set does not have.
describe("outlineIcon", () => {
  const circle: IconNode[number] = ["circle", { cx: 20, cy: 20, r: 1, key: "c" }];
  const line: IconNode[number] = ["line", { x1: 1, y1: 20, x2: 3, y2: 20, key: "l" }];
  const joined = "M19 20a1 1 0 1 0 2 0a1 1 0 1 0 -2 0zM1 20L3 20";

  it.each<[string, IconNode[number]]>([
    ["numbers after a close", ["path", { d: "M1 1h2z 5 5", key: "p" }]],
    ["a command short of numbers", ["path", { d: "M1 1L2", key: "p" }]],
  ])("keeps a path with %s apart, since the browser stops drawing at the error", (_, broken) => {
    expect(outlineIcon([broken, circle, line])).toEqual([
      ["path", { d: broken[1].d, key: "outline-0" }],
      ["path", { d: joined, key: "outline-1" }],
    ]);
  });

  it("leaves an icon as it is when a shape carries more than its geometry", () => {
    const filled: IconNode = [["circle", { cx: 20, cy: 20, r: 1, fill: "currentColor", key: "c" }], line];
    expect(outlineIcon(filled)).toBe(filled);
  });
});
