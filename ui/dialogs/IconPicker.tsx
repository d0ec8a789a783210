import { Check, Icon } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type UIEvent } from "react";
import { useIconDrawing, useIconValues } from "../board/useProjectIcons";
import { itemPlacement, rowCount, visibleRange, type RowLayout, type ScrolledView } from "../board/visibleRows";
import { useTranslator } from "../i18n/useTranslator";
import { filterIcons, labelOfValue } from "./iconFilter";

// The picker is the inside of a popover 22rem wide; the popover mounts it afresh on every
// opening, which is what empties the filter:
//
//   <PopoverContent className="w-[22rem]">
//     <IconPicker icon={currentValue} onSelect={(value) => { setIcon(value); close(); }} />
//   </PopoverContent>
//
// Two thousand icons are far too many to put in the page at once: like the board's, the grid has
// rows a fixed stride apart and draws only its visible rows, those near the box's view.

const columns = 6;
/** A 2.5rem button and the space under it. */
const strideRem = 2.75;
const boxHeightRem = 18;
const overscanRows = 3;
/** Rows that the view widened by the overscan can reach into. */
const slotRows = Math.ceil(boxHeightRem / strideRem) + 2 * overscanRows + 1;

function remPixels(): number {
  return parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
}

interface IconPickerProps {
  /** The stored name of the icon shown as current. */
  icon: string;
  onSelect(value: string): void;
}

/** A filter field over a scrolling grid of the icon set's icons; a click chooses one. */
export function IconPicker({ icon, onSelect }: IconPickerProps) {
  const { t } = useTranslator();
  const values = useIconValues();
  const [filter, setFilter] = useState("");
  const [rem] = useState(remPixels);
  const stride = strideRem * rem;
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<ScrolledView>({ scrollTop: 0, viewportHeight: boxHeightRem * rem, listTop: 0 });
  const shown = useMemo(() => (values ? filterIcons(values, filter) : []), [values, filter]);
  const layout: RowLayout = { count: shown.length, columns, stride, gap: 0 };
  const overscan = overscanRows * stride;
  const range = visibleRange(view, layout, overscan);

  // The dialog passes a new callback with every render; the buttons keep one that calls the latest.
  const latestOnSelect = useRef(onSelect);
  useLayoutEffect(() => {
    latestOnSelect.current = onSelect;
  });
  const select = useCallback((value: string) => latestOnSelect.current(value), []);

  // A new result list is read from its start. Moving the box lays the page out, so a box that
  // is still at its start (typing without scrolling) is left alone.
  const scrolled = useRef(0);
  useLayoutEffect(() => {
    if (!box.current || scrolled.current === 0) return;
    box.current.scrollTop = 0;
    scrolled.current = 0;
  }, [filter]);

  // Once, when the icons are there: the current icon in the middle of the box.
  const centred = useRef(false);
  useLayoutEffect(() => {
    const area = box.current;
    if (!values || !area || centred.current) return;
    centred.current = true;
    const position = shown.indexOf(values.indexOf(icon));
    if (position < 0) return;
    area.scrollTop = Math.max(0, itemPlacement(position, layout).top - (area.clientHeight - stride) / 2);
    scrolled.current = area.scrollTop;
    setView({ scrollTop: area.scrollTop, viewportHeight: area.clientHeight, listTop: 0 });
  });

  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    const area = event.currentTarget;
    scrolled.current = area.scrollTop;
    const next = { scrollTop: area.scrollTop, viewportHeight: area.clientHeight, listTop: 0 };
    const nextRange = visibleRange(next, layout, overscan);
    if (nextRange.start !== range.start || nextRange.end !== range.end) setView(next);
  };

  // The arrow keys move the focus through the grid (and from the filter into it), scrolling the
  // focused icon into view; the button is focused once its row has been drawn.
  const filterField = useRef<HTMLInputElement>(null);
  const pendingFocus = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (pendingFocus.current === null) return;
    box.current?.querySelector<HTMLElement>(`[data-position="${pendingFocus.current}"]`)?.focus();
    pendingFocus.current = null;
  });
  const focusIcon = (position: number) => {
    const area = box.current;
    if (!area) return;
    const top = Math.floor(position / columns) * stride;
    if (top < area.scrollTop) area.scrollTop = top;
    else if (top + stride > area.scrollTop + area.clientHeight) area.scrollTop = top + stride - area.clientHeight;
    scrolled.current = area.scrollTop;
    pendingFocus.current = position;
    setView({ scrollTop: area.scrollTop, viewportHeight: area.clientHeight, listTop: 0 });
  };
  const arrowSteps: Readonly<Record<string, number>> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
  const moveFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    const from = Number((event.target as HTMLElement).dataset["position"]);
    const step = arrowSteps[event.key];
    if (step === undefined || !Number.isInteger(from)) return;
    event.preventDefault();
    if (from + step < 0) {
      filterField.current?.focus();
      return;
    }
    focusIcon(Math.min(shown.length - 1, from + step));
  };

  const changeFilter = (text: string) => {
    setFilter(text);
    setView((current) => ({ ...current, scrollTop: 0 }));
  };

  // Buttons are keyed by their slot, a place that a button keeps from render to render: a new
  // filter gives the drawn buttons other icons instead of replacing them, and a scroll moves
  // only the rows that leave the view to where rows enter it.
  const slots = Math.max(slotRows * columns, range.end - range.start);
  const buttons = [];
  for (let position = range.start; position < range.end; position += 1) {
    const index = shown[position]!;
    const value = values![index]!;
    const row = Math.floor(position / columns);
    buttons.push(
      <IconButton
        key={position % slots}
        position={position}
        index={index}
        value={value}
        current={value === icon}
        topRem={row * strideRem}
        column={position - row * columns}
        onSelect={select}
      />,
    );
  }

  return (
    <div data-testid="icon-picker" className="flex flex-col gap-3">
      <input
        ref={filterField}
        autoFocus
        value={filter}
        onKeyDown={(event) => {
          if (event.key !== "ArrowDown" || shown.length === 0) return;
          event.preventDefault();
          focusIcon(0);
        }}
        onChange={(event) => changeFilter(event.target.value)}
        placeholder={t("filterIcons")}
        aria-label={t("filterIcons")}
        className="h-9 w-full rounded-lg border bg-background px-3 text-sm shadow-xs outline-none transition-[border-color,box-shadow] placeholder:text-muted-foreground/80 focus:border-app-accent focus:ring-3 focus:ring-app-accent-soft dark:bg-white/[0.04]"
      />
      <div
        ref={box}
        data-testid="icon-grid"
        onScroll={onScroll}
        onKeyDown={moveFocus}
        className="relative overflow-y-auto overscroll-contain rounded-lg border"
        style={{ height: `${boxHeightRem}rem` }}
      >
        {values && shown.length === 0 ? (
          <div className="flex h-full items-center justify-center text-sm text-muted-foreground">{t("noIconsFound")}</div>
        ) : (
          <div className="relative" style={{ height: `${rowCount(layout) * strideRem}rem` }}>
            {buttons}
          </div>
        )}
      </div>
    </div>
  );
}

interface IconButtonProps {
  /** The place among the shown icons. */
  position: number;
  index: number;
  value: string;
  current: boolean;
  /** The top of the button's row. */
  topRem: number;
  column: number;
  onSelect(value: string): void;
}

const IconButton = memo(function IconButton({ position, index, value, current, topRem, column, onSelect }: IconButtonProps) {
  const { t } = useTranslator();
  const drawing = useIconDrawing(index);
  const label = labelOfValue(value);
  return (
    <button
      type="button"
      title={label}
      aria-label={t("selectIcon", { label })}
      aria-pressed={current}
      data-icon={value}
      data-position={position}
      onClick={() => onSelect(value)}
      style={{
        top: `${topRem + (strideRem - 2.5) / 2}rem`,
        left: `calc(${column + 0.5} * 100% / ${columns} - 1.25rem)`,
      }}
      className={`absolute flex size-10 items-center justify-center rounded-lg outline-none focus-visible:ring-2 focus-visible:ring-ring/60 ${
        current
          ? "bg-app-accent-soft text-app-accent"
          : "text-foreground hover:bg-black/[0.05] dark:hover:bg-white/[0.08]"
      }`}
    >
      {drawing && <Icon icon={drawing} className="size-5" strokeWidth={2} />}
      {current && (
        <span className="absolute top-0.5 right-0.5 flex size-3.5 items-center justify-center rounded-full bg-app-accent text-white">
          <Check className="size-2.5" strokeWidth={3.5} aria-hidden />
        </span>
      )}
    </button>
  );
});
