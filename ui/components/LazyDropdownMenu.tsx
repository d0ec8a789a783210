import { DropdownMenu } from "radix-ui";
import { useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";

interface LazyDropdownMenuProps {
  triggerClassName: string;
  triggerLabel: string;
  triggerTitle?: string;
  disabled?: boolean;
  trigger: ReactNode;
  align: "start" | "end";
  sideOffset: number;
  contentClassName: string;
  children: ReactNode;
}

/**
 * A dropdown menu whose machinery mounts on first use: a board shows thousands of these
 * triggers, and a plain button costs a fraction of a mounted menu.
 */
export function LazyDropdownMenu(props: LazyDropdownMenuProps) {
  const { triggerClassName, triggerLabel, triggerTitle, disabled, trigger, align, sideOffset, contentClassName, children } = props;
  const [mounted, setMounted] = useState(false);
  const [open, setOpen] = useState(false);
  const openNow = () => {
    setMounted(true);
    setOpen(true);
  };
  if (!mounted) {
    return (
      <button
        type="button"
        className={triggerClassName}
        aria-label={triggerLabel}
        title={triggerTitle}
        aria-haspopup="menu"
        aria-expanded={false}
        disabled={disabled}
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
  }
  return (
    <DropdownMenu.Root modal={false} open={open} onOpenChange={setOpen}>
      <DropdownMenu.Trigger className={triggerClassName} aria-label={triggerLabel} title={triggerTitle} disabled={disabled}>
        {trigger}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align={align} sideOffset={sideOffset} className={contentClassName}>
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
