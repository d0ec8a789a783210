import { lazy, Suspense, useState, type ReactNode } from "react";

export interface AppDialogProps {
  open: boolean;
  onClose(): void;
  title: string;
  /** CSS width of the panel, capped by the window. */
  width: string;
  /** CSS height of the panel, capped by the window; without one it takes its content's height. */
  height?: string;
  children: ReactNode;
  /** Buttons under the scrolling body. */
  footer?: ReactNode;
  closeLabel: string;
  description?: string;
  testId?: string;
}

// The dialog machinery (Radix, focus trapping, scroll locking) is a chunk of its own, fetched
// when a dialog first opens, so the window's first screen does not parse it.
const DialogPanel = lazy(() => import("./DialogPanel"));

/** A modal panel over the dimmed window: closed by its × button, Escape or a click outside. */
export function AppDialog(props: AppDialogProps) {
  const [used, setUsed] = useState(props.open);
  if (props.open && !used) setUsed(true);
  if (!used) return null;
  return (
    <Suspense fallback={null}>
      <DialogPanel {...props} />
    </Suspense>
  );
}
