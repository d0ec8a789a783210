import type { ClientRect, DroppableContainer } from "@dnd-kit/core";
import { describe, expect, it } from "vitest";
import { boardCollisionRule } from "./boardCollisionRule";

function rect(left: number, top: number, width: number, height: number): ClientRect {
  return { left, top, width, height, right: left + width, bottom: top + height };
}

// A sidebar of two categories and the uncategorized entry, and a row of two cards.
const targets: Record<string, ClientRect> = {
  "category-sort:a": rect(0, 100, 200, 40),
  "category:a": rect(0, 100, 200, 40),
  "category-sort:b": rect(0, 140, 200, 40),
  "category:b": rect(0, 140, 200, 40),
  "category:uncategorized": rect(0, 180, 200, 40),
  p1: rect(240, 100, 300, 200),
  p2: rect(560, 100, 300, 200),
};

function rank(activeId: string, pointer: { x: number; y: number } | null, dragged: ClientRect) {
  const droppableContainers = Object.keys(targets).map((id) => ({ id }) as DroppableContainer);
  const droppableRects = new Map(Object.entries(targets));
  return boardCollisionRule({
    active: { id: activeId } as never,
    collisionRect: dragged,
    droppableRects,
    droppableContainers,
    pointerCoordinates: pointer,
  }).map((collision) => collision.id);
}

describe("boardCollisionRule", () => {
  it.each([
    ["a project over a category entry", "p1", { x: 50, y: 120 }, rect(20, 100, 300, 200), ["category:a"]],
    ["a project over the uncategorized entry", "p2", { x: 10, y: 200 }, rect(0, 190, 300, 200), ["category:uncategorized"]],
    ["a project over another card", "p1", { x: 700, y: 150 }, rect(600, 120, 300, 200), ["p2"]],
    ["a category over another category", "category-sort:a", { x: 100, y: 150 }, rect(0, 130, 200, 40), ["category-sort:b"]],
  ])("ranks %s first by the pointer", (_case, active, pointer, dragged, expected) => {
    expect(rank(active, pointer, dragged)).toEqual(expected);
  });

  it("ranks overlapping targets under the pointer by the mean distance to their corners", () => {
    targets["p1-inner"] = rect(250, 110, 40, 40);
    try {
      expect(rank("p2", { x: 270, y: 130 }, rect(250, 110, 300, 200))).toEqual(["p1-inner", "p1"]);
    } finally {
      delete targets["p1-inner"];
    }
  });

  it("falls back to centre distance when the pointer is over no target, keeping drags apart", () => {
    // Over empty space right of the cards: the dragged card's centre is nearest p2.
    expect(rank("p1", { x: 900, y: 500 }, rect(600, 350, 300, 200))).toEqual([
      "p2",
      "p1",
      "category:uncategorized",
      "category:b",
      "category:a",
    ]);
    expect(rank("category-sort:b", { x: 100, y: 40 }, rect(0, 20, 200, 40))).toEqual([
      "category-sort:a",
      "category-sort:b",
    ]);
    // No pointer position at all ranks by centres too.
    expect(rank("category-sort:a", null, rect(0, 150, 200, 40))[0]).toBe("category-sort:b");
  });
});
