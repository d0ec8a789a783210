import type { LucideIconData } from "lucide-react";
import { useEffect, useState } from "react";

type IconSet = typeof import("./iconSet");

let iconSet: IconSet | null = null;
let loading: Promise<IconSet> | null = null;

function loadIconSet(): Promise<IconSet> {
  loading ??= import("./iconSet").then((module) => (iconSet = module));
  return loading;
}

/** Every icon's stored name in list order, or null until the set has arrived; one load for all. */
export function useIconValues(): readonly string[] | null {
  const [values, setValues] = useState(iconSet?.iconValues ?? null);
  useEffect(() => {
    if (values) return;
    let current = true;
    void loadIconSet().then((set) => {
      if (current) setValues(set.iconValues);
    });
    return () => {
      current = false;
    };
  }, [values]);
  return values;
}

/**
 * The drawing of the icon at `index` of the list, or undefined until it has arrived. A drawing
 * that failed to arrive stays undrawn; the tile keeps its colour.
 */
export function useIconDrawing(index: number | undefined): LucideIconData | undefined {
  const [arrived, setArrived] = useState<{ index: number; drawing: LucideIconData } | null>(null);
  const drawing =
    index === undefined ? undefined : arrived?.index === index ? arrived.drawing : iconSet?.loadedDrawing(index);
  useEffect(() => {
    if (index === undefined || drawing) return;
    let current = true;
    loadIconSet()
      .then((set) => set.loadDrawing(index))
      .then(
        (loaded) => {
          if (current) setArrived({ index, drawing: loaded });
        },
        (error: unknown) => console.error(error),
      );
    return () => {
      current = false;
    };
  }, [index, drawing]);
  return drawing;
}
