// Which of the shown projects are put into the page: only the visible rows, those within (or
// near) the scrolled view. Every card has the same height, so rows are a fixed stride apart and a
// scroll offset maps straight to a range of rows.

/** The shown projects as rows of `columns` cards, each row `stride` pixels below the previous. */
export interface RowLayout {
  count: number;
  columns: number;
  /** Height of one card plus the gap under it. */
  stride: number;
  /** The gap between rows, not counted below the last one. */
  gap: number;
}

/** Where the scrolling area is looking, in pixels of its content. */
export interface ScrolledView {
  scrollTop: number;
  viewportHeight: number;
  /** Where the first row starts within the scrolled content. */
  listTop: number;
}

/** The view as last read from the page, with the content's height below the list. */
export interface MeasuredView extends ScrolledView {
  below: number;
}

/** Indices [start, end) of the shown projects. */
export interface ItemRange {
  start: number;
  end: number;
}

/** Drawn beyond each edge of the view, so a quick scroll or a keyboard step finds cards ready. */
export const overscanPixels = 400;

export function rowCount(layout: RowLayout): number {
  return layout.columns > 0 ? Math.ceil(layout.count / layout.columns) : 0;
}

/** The height the whole list would take, so that the scroll bar tells its true length. */
export function listHeight(layout: RowLayout): number {
  const rows = rowCount(layout);
  return rows === 0 ? 0 : rows * layout.stride - layout.gap;
}

/**
 * The view as it will be once the list takes its new height: a list grown shorter than the
 * scrolled offset pulls the offset back, as the browser will when it lays the page out.
 */
export function settledView(view: MeasuredView, layout: RowLayout): ScrolledView {
  const furthest = Math.max(0, view.listTop + listHeight(layout) + view.below - view.viewportHeight);
  return { scrollTop: Math.min(view.scrollTop, furthest), viewportHeight: view.viewportHeight, listTop: view.listTop };
}

/** Whole rows that reach into the view widened by the overscan on both sides. */
export function visibleRange(view: ScrolledView, layout: RowLayout, overscan = overscanPixels): ItemRange {
  const rows = rowCount(layout);
  if (rows === 0 || layout.stride <= 0) return { start: 0, end: 0 };
  const top = view.scrollTop - view.listTop - overscan;
  const bottom = view.scrollTop - view.listTop + view.viewportHeight + overscan;
  const firstRow = Math.min(rows, Math.max(0, Math.floor(top / layout.stride)));
  const endRow = Math.min(rows, Math.max(firstRow, Math.ceil(bottom / layout.stride)));
  return { start: Math.min(layout.count, firstRow * layout.columns), end: Math.min(layout.count, endRow * layout.columns) };
}

/**
 * The indices to draw, ascending: the range, plus any pinned index outside it (the card being
 * dragged, the card holding the focus), which must stay in the page wherever the view goes.
 */
export function renderedIndices(range: ItemRange, pinned: readonly number[], count: number): number[] {
  const end = Math.min(range.end, count);
  const indices: number[] = [];
  for (let index = Math.max(0, range.start); index < end; index += 1) indices.push(index);
  const extra = pinned.filter(
    (index, position) =>
      index >= 0 && index < count && (index < range.start || index >= end) && pinned.indexOf(index) === position,
  );
  return extra.length === 0 ? indices : [...indices, ...extra].sort((a, b) => a - b);
}

/** The top edge of a card's row and its column. */
export function itemPlacement(index: number, layout: RowLayout): { top: number; column: number } {
  const row = Math.floor(index / layout.columns);
  return { top: row * layout.stride, column: index - row * layout.columns };
}
