import { lazy, Suspense, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";

export interface DropdownMenuItem {
  key: string;
  icon: ReactNode;
  label: ReactNode;
  /** For a choice among items: whether this one is chosen (announced as checked). */
  checked?: boolean;
  onSelect(): void;
}

export interface DropdownMenuFrame {
  triggerClassName: string;
  triggerLabel: string;
  triggerTitle?: string;
  disabled?: boolean;
  trigger: ReactNode;
  align: "start" | "end";
  sideOffset: number;
  contentClassName: string;
  items: readonly DropdownMenuItem[];
}

// The menu machinery (Radix and its positioning) is a chunk of its own, fetched when a pointer
// or the focus first comes near a trigger, so the window's first screen does not parse it.
const loadPanel = () => import("./DropdownMenuPanel");
const DropdownMenuPanel = lazy(loadPanel);
// Fetching early is only a head start: a failed fetch shows when the menu opens.
const fetchPanelEarly = () => void loadPanel().catch(() => undefined);

/**
 * A dropdown menu whose machinery mounts on first use: a board shows thousands of these
 * triggers, and a plain button costs a fraction of a mounted menu. The items are given as data,
 * so nothing of the menu's code is needed before it first opens.
 */
export function LazyDropdownMenu(props: DropdownMenuFrame) {
  const { triggerClassName, triggerLabel, triggerTitle, disabled, trigger } = props;
  const [mounted, setMounted] = useState(false);
  const [open, setOpen] = useState(false);
  const openNow = () => {
    setMounted(true);
    setOpen(true);
  };
  const plainTrigger = (
    <button
      type="button"
      className={triggerClassName}
      aria-label={triggerLabel}
      title={triggerTitle}
      aria-haspopup="menu"
      aria-expanded={mounted && open}
      disabled={disabled}
      onPointerEnter={fetchPanelEarly}
      onFocus={fetchPanelEarly}
      onPointerDown={(event: PointerEvent) => {
        if (event.button === 0 && !event.ctrlKey) openNow();
      }}
      onKeyDown={(event: KeyboardEvent) => {
        if (event.key === "Enter" || event.key === " " || event.key === "ArrowDown") {
          event.preventDefault();
          openNow();
        }
      }}
    >
      {trigger}
    </button>
  );
  if (!mounted) return plainTrigger;
  return (
    <Suspense fallback={plainTrigger}>
      <DropdownMenuPanel {...props} open={open} onOpenChange={setOpen} />
    </Suspense>
  );
}
