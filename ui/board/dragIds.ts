// Identifiers of what can be dragged on the board and where it can land.

export const categorySortPrefix = "category-sort:";
export const categoryTargetPrefix = "category:";
export const uncategorizedTargetId = "category:uncategorized";

export type BoardDragData =
  | { type: "project"; projectId: string }
  | { type: "category-sort"; categoryId: string }
  | { type: "category"; categoryId: string }
  | { type: "uncategorized" };

export function categorySortId(categoryId: string): string {
  return categorySortPrefix + categoryId;
}

export function categoryTargetId(categoryId: string): string {
  return categoryTargetPrefix + categoryId;
}

export function isCategoryDrag(id: string | number): boolean {
  return String(id).startsWith(categorySortPrefix);
}
