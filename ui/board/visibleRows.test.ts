import { describe, expect, it } from "vitest";
import { itemPlacement, listHeight, renderedIndices, settledView, visibleRange, type RowLayout } from "./visibleRows";

const grid: RowLayout = { count: 100, columns: 3, stride: 200, gap: 16 };
const list: RowLayout = { count: 100, columns: 1, stride: 74, gap: 0 };

describe("visibleRange", () => {
  it.each<[string, RowLayout, number, number, number, [number, number]]>([
    // name, layout, scrollTop, viewportHeight, overscan, expected [start, end)
    ["the top of a grid", grid, 0, 800, 400, [0, 18]],
    ["a grid scrolled to its middle", grid, 2000, 800, 400, [21, 48]],
    ["the end of a grid, with a short last row", grid, 6500, 800, 400, [87, 100]],
    ["a grid without overscan, rows starting right at both edges of the view", grid, 528, 800, 0, [6, 18]],
    ["a list below its header", list, 0, 600, 400, [0, 12]],
    ["a list scrolled by one row and a half", list, 111 + 168, 600, 0, [1, 10]],
    ["an offset left behind by a shorter list", grid, 100_000, 800, 400, [100, 100]],
    ["a view of no height", grid, 0, 0, 0, [0, 0]],
  ])("%s", (_case, layout, scrollTop, viewportHeight, overscan, [start, end]) => {
    const listTop = layout === grid ? 128 : 168;
    expect(visibleRange({ scrollTop, viewportHeight, listTop }, layout, overscan)).toEqual({ start, end });
  });

  it("draws nothing for an empty list", () => {
    expect(visibleRange({ scrollTop: 0, viewportHeight: 800, listTop: 0 }, { ...grid, count: 0 })).toEqual({ start: 0, end: 0 });
  });
});

describe("settledView", () => {
  // 100 cards are 6784 px high; under the list lie 24 px of padding.
  const view = { viewportHeight: 800, listTop: 128, below: 24 };
  it.each<[string, RowLayout, number, number]>([
    ["keeps an offset the list still reaches", grid, 3000, 3000],
    ["pulls an offset past the end back to the last full view", grid, 100_000, 128 + 6784 + 24 - 800],
    ["pulls it to the top when the list no longer fills the view", { ...grid, count: 3 }, 3000, 0],
  ])("%s", (_case, layout, scrollTop, settled) => {
    expect(settledView({ ...view, scrollTop }, layout).scrollTop).toBe(settled);
  });

  it("shows the last cards of a list that shrank under a deep offset, as the browser will scroll", () => {
    const shrunk = { ...grid, count: 30 };
    const range = visibleRange(settledView({ ...view, scrollTop: 5000 }, shrunk), shrunk);
    expect(range.end).toBe(30);
    expect(range.start).toBeLessThan(30);
  });
});

describe("renderedIndices", () => {
  it.each<[string, [number, number], number[], number[]]>([
    ["the range alone", [3, 6], [], [3, 4, 5]],
    ["a pinned index inside the range once", [3, 6], [4], [3, 4, 5]],
    ["pinned indices before and after, in order, without repeats", [3, 6], [9, 0, 9], [0, 3, 4, 5, 9]],
    ["pinned indices that no longer exist dropped", [3, 6], [-1, 10, 42], [3, 4, 5]],
    ["a range past the end cut to the list", [8, 12], [], [8, 9]],
  ])("%s", (_case, [start, end], pinned, indices) => {
    expect(renderedIndices({ start, end }, pinned, 10)).toEqual(indices);
  });
});

describe("grid geometry", () => {
  it.each<[RowLayout, number]>([
    [grid, 34 * 200 - 16],
    [{ ...grid, count: 3 }, 184],
    [list, 7400],
    [{ ...list, count: 0 }, 0],
  ])("a list of %j is %i px high", (layout, height) => {
    expect(listHeight(layout)).toBe(height);
  });

  it.each([
    [0, { top: 0, column: 0 }],
    [2, { top: 0, column: 2 }],
    [7, { top: 400, column: 1 }],
  ])("card %i sits at %j", (index, placement) => {
    expect(itemPlacement(index, grid)).toEqual(placement);
  });
});
