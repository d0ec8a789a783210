import { useEffect, useLayoutEffect, useReducer, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import { overscanPixels, settledView, visibleRange, type ItemRange, type MeasuredView, type RowLayout } from "./visibleRows";

// The card grid has one column below a window width of 48rem, two from there, three from 80rem.
const twoColumns = "(min-width: 48rem)";
const threeColumns = "(min-width: 80rem)";

function subscribeToWidth(onChange: () => void): () => void {
  const queries = [matchMedia(twoColumns), matchMedia(threeColumns)];
  for (const query of queries) query.addEventListener("change", onChange);
  return () => {
    for (const query of queries) query.removeEventListener("change", onChange);
  };
}

function currentColumns(): number {
  if (matchMedia(threeColumns).matches) return 3;
  return matchMedia(twoColumns).matches ? 2 : 1;
}

/** Columns of the card grid at the window's width. */
export function useGridColumns(): number {
  return useSyncExternalStore(subscribeToWidth, currentColumns, () => 1);
}

function heightOf(item: Element): number {
  return item.getBoundingClientRect().height;
}

/**
 * The height of one drawn item (all items are alike): read once before the first paint, then
 * followed on whichever item is drawn first. Renders in between read nothing from the page, so
 * a keystroke costs no extra layout.
 */
export function useItemHeight(list: RefObject<HTMLElement | null>, estimate: number): number {
  const [height, setHeight] = useState(estimate);
  const observer = useRef<ResizeObserver | null>(null);
  const observed = useRef<Element | null>(null);

  useLayoutEffect(() => {
    const first = list.current?.firstElementChild;
    if (first && heightOf(first) > 0) setHeight(heightOf(first));
    const follow = new ResizeObserver((entries) => {
      const measured = entries.length > 0 ? heightOf(entries[entries.length - 1]!.target) : 0;
      if (measured > 0) setHeight(measured);
    });
    observer.current = follow;
    return () => {
      follow.disconnect();
      observer.current = null;
      observed.current = null;
    };
  }, [list]);

  useLayoutEffect(() => {
    const first = list.current?.firstElementChild ?? null;
    if (first === observed.current || !observer.current) return;
    if (observed.current) observer.current.unobserve(observed.current);
    if (first) observer.current.observe(first);
    observed.current = first;
  });
  return height;
}

/**
 * The range of items within (or near) the view of the scrolling area. The view is read from the
 * page when the list appears and on every scroll and resize of the area, which draws again only
 * when the range moves; a new layout (a search, a new document) is placed against the last view.
 * Until the first reading, the list is taken to start `estimatedListTop` pixels down the area.
 */
export function useVisibleRange(
  scroller: HTMLElement | null,
  list: RefObject<HTMLElement | null>,
  layout: RowLayout,
  estimatedListTop: number,
): ItemRange {
  const view = useRef<MeasuredView>({ scrollTop: 0, viewportHeight: window.innerHeight, listTop: estimatedListTop, below: 0 });
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  // The first frame draws only what is in view, so the window shows its cards sooner; the
  // margin beyond the view follows once that frame is on screen.
  const [overscan, setOverscan] = useState(0);
  const range = visibleRange(settledView(view.current, layout), layout, overscan);
  const shown = useRef({ layout, range, overscan });

  useLayoutEffect(() => {
    shown.current = { layout, range, overscan };
  });

  useEffect(() => {
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setOverscan(overscanPixels));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  useLayoutEffect(() => {
    const area = scroller;
    const items = list.current;
    if (!area || !items) return;
    const read = () => {
      const listTop = items.getBoundingClientRect().top - area.getBoundingClientRect().top - area.clientTop + area.scrollTop;
      const below = area.scrollHeight - listTop - items.offsetHeight;
      view.current = { scrollTop: area.scrollTop, viewportHeight: area.clientHeight, listTop, below };
      const { layout: current, range: drawn, overscan: margin } = shown.current;
      const next = visibleRange(settledView(view.current, current), current, margin);
      if (next.start !== drawn.start || next.end !== drawn.end) redraw();
    };
    read();
    area.addEventListener("scroll", read, { passive: true });
    const resizes = new ResizeObserver(read);
    resizes.observe(area);
    return () => {
      area.removeEventListener("scroll", read);
      resizes.disconnect();
    };
  }, [scroller, list]);

  return range;
}
