import type { ClientRect, Collision, CollisionDetection } from "@dnd-kit/core";
import { isCategoryDrag } from "./dragIds";

function contains(rect: ClientRect, x: number, y: number): boolean {
  return x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height;
}

function distance(ax: number, ay: number, bx: number, by: number): number {
  return Math.hypot(ax - bx, ay - by);
}

function meanCornerDistance(rect: ClientRect, x: number, y: number): number {
  const right = rect.left + rect.width;
  const bottom = rect.top + rect.height;
  return (
    (distance(x, y, rect.left, rect.top) +
      distance(x, y, right, rect.top) +
      distance(x, y, rect.left, bottom) +
      distance(x, y, right, bottom)) /
    4
  );
}

function centreDistance(a: ClientRect, b: ClientRect): number {
  return distance(a.left + a.width / 2, a.top + a.height / 2, b.left + b.width / 2, b.top + b.height / 2);
}

/**
 * Category drags land only on categories, project drags only on cards and category entries.
 * Targets under the pointer win, nearest corners first; with none under it, the target whose
 * centre is nearest the dragged item's centre.
 */
export const boardCollisionRule: CollisionDetection = ({
  active,
  collisionRect,
  droppableRects,
  droppableContainers,
  pointerCoordinates,
}) => {
  const categoryDrag = isCategoryDrag(active.id);
  const considered = droppableContainers.flatMap((container) => {
    const rect = droppableRects.get(container.id);
    return rect && isCategoryDrag(container.id) === categoryDrag ? [{ container, rect }] : [];
  });
  const ranked = (score: (rect: ClientRect) => number, entries: typeof considered): Collision[] =>
    entries
      .map(({ container, rect }) => ({ id: container.id, data: { droppableContainer: container, value: score(rect) } }))
      .sort((a, b) => a.data.value - b.data.value);

  if (pointerCoordinates) {
    const { x, y } = pointerCoordinates;
    const underPointer = considered.filter(({ rect }) => contains(rect, x, y));
    if (underPointer.length > 0) return ranked((rect) => meanCornerDistance(rect, x, y), underPointer);
  }
  return ranked((rect) => centreDistance(collisionRect, rect), considered);
};
