import { useLayoutEffect, useState } from "react";
import { createPortal } from "react-dom";

interface Placement {
  left: number;
  bottom: number;
}

const gap = 6;

/**
 * A tooltip above a field, drawn at the page's top level: the dialog body scrolls and clips, and
 * the dialog's transform would move a fixed element inside it. It follows the field through
 * scrolls and resizes, and takes no pointer events, so it never hides what it stands over.
 */
export function FieldTooltip({ anchor, text, testId }: { anchor: HTMLElement; text: string; testId?: string }) {
  const [placement, setPlacement] = useState<Placement | null>(null);
  useLayoutEffect(() => {
    const place = () => {
      const box = anchor.getBoundingClientRect();
      setPlacement({ left: box.left, bottom: window.innerHeight - box.top + gap });
    };
    place();
    window.addEventListener("scroll", place, { capture: true, passive: true });
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, { capture: true });
      window.removeEventListener("resize", place);
    };
  }, [anchor]);
  if (placement === null) return null;
  return createPortal(
    <div
      role="tooltip"
      data-testid={testId}
      style={{ left: placement.left, bottom: placement.bottom }}
      className="pointer-events-none fixed z-[70] max-w-[min(36rem,calc(100vw-2rem))] rounded-lg border bg-popover px-2.5 py-1.5 font-mono text-xs leading-5 break-all whitespace-pre-wrap text-popover-foreground shadow-[0_8px_24px_-8px_rgba(15,23,42,0.25)]"
    >
      {text}
    </div>,
    document.body,
  );
}
