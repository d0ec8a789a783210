import { X } from "lucide-react";
import { Dialog as RadixDialog } from "radix-ui";
import type { AppDialogProps } from "./Dialog";

/** The dialog itself, in a chunk of its own. */
export default function DialogPanel({ open, onClose, title, width, height, children, footer, closeLabel, description, testId }: AppDialogProps) {
  return (
    <RadixDialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="velto-fade-in fixed inset-0 z-40 window-overlay" />
        <RadixDialog.Content
          aria-describedby={description === undefined ? undefined : "velto-dialog-description"}
          data-testid={testId}
          style={{ width: `min(calc(100% - 3rem), ${width})`, height: height === undefined ? undefined : `min(calc(100% - 3rem), ${height})` }}
          className="velto-dialog-in fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100%-3rem)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border bg-popover p-5 text-popover-foreground shadow-[0_24px_64px_-16px_rgba(15,23,42,0.28)] outline-none"
        >
          <div className="mb-4 flex shrink-0 items-start justify-between gap-4">
            <RadixDialog.Title className="text-base font-semibold leading-7">{title}</RadixDialog.Title>
            <RadixDialog.Close
              aria-label={closeLabel}
              className="-mt-0.5 -mr-1.5 inline-flex size-8 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-black/5 hover:text-foreground dark:hover:bg-white/10"
            >
              <X className="size-4" aria-hidden />
            </RadixDialog.Close>
          </div>
          {/* The body scrolls between the title and the footer; its side padding leaves room for
              the focus rings of fields at its edges. */}
          <div className="-mx-5 min-h-0 flex-1 overflow-y-auto px-5">
            {description !== undefined && (
              <RadixDialog.Description id="velto-dialog-description" className="text-sm leading-6 text-muted-foreground">
                {description}
              </RadixDialog.Description>
            )}
            {children}
          </div>
          {footer !== undefined && (
            <div className="-mx-5 mt-2 flex shrink-0 items-center gap-2 border-t px-5 pt-4">{footer}</div>
          )}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
