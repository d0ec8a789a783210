import { Popover as RadixPopover } from "radix-ui";
import type { ComponentProps } from "react";

// Popovers open only inside dialogs, whose chunk already carries Radix, so these are imported
// directly by dialog code and never by the board's first screen.

export const Popover = RadixPopover.Root;
export const PopoverTrigger = RadixPopover.Trigger;
export const PopoverAnchor = RadixPopover.Anchor;

/** The floating panel, in the popover colours, portalled above dialogs. */
export function PopoverContent({ className = "", sideOffset = 6, ...props }: ComponentProps<typeof RadixPopover.Content>) {
  return (
    <RadixPopover.Portal>
      <RadixPopover.Content
        sideOffset={sideOffset}
        collisionPadding={12}
        className={`velto-menu-in z-[60] rounded-xl border bg-popover p-3 text-popover-foreground shadow-[0_12px_32px_-8px_rgba(15,23,42,0.22)] outline-none ${className}`}
        {...props}
      />
    </RadixPopover.Portal>
  );
}
