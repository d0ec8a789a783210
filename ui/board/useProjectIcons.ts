import { useEffect, useState } from "react";
import type { ProjectIcon } from "./projectIcons";

let loaded: readonly ProjectIcon[] | null = null;
let loading: Promise<readonly ProjectIcon[]> | null = null;

export function loadProjectIcons(): Promise<readonly ProjectIcon[]> {
  loading ??= import("./iconSet").then((module) => {
    loaded = module.projectIcons;
    return loaded;
  });
  return loading;
}

/** The icon list, or null until its chunk has arrived; every caller shares one load. */
export function useProjectIcons(): readonly ProjectIcon[] | null {
  const [icons, setIcons] = useState(loaded);
  useEffect(() => {
    if (icons) return;
    let current = true;
    void loadProjectIcons().then((list) => {
      if (current) setIcons(list);
    });
    return () => {
      current = false;
    };
  }, [icons]);
  return icons;
}
