import { useEffect } from "react";
import { listen } from "../shell";
import { isMacOS } from "../state/platform";
import { opensPalette } from "./paletteModel";

/** Sent by the window when `velto --palette` starts or raises it. */
export const openPaletteEvent = "velto-open-palette";

export const paletteShortcut = isMacOS() ? "⌘K" : "Ctrl+K";

// A dialog or menu of the board's own has the keyboard: its keys are left to it.
function anotherLayerOpen(): boolean {
  return document.querySelector('[role="dialog"]:not([data-testid="project-palette"]), [role="alertdialog"], [role="menu"]') !== null;
}

/**
 * Ctrl+K and Ctrl+P (Cmd on a Mac) open the palette from anywhere on the board and close it
 * again; the window's event opens it from outside.
 */
export function usePaletteShortcut(paletteOpen: boolean, setPaletteOpen: (open: boolean) => void): void {
  useEffect(() => {
    const mac = isMacOS();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing || !opensPalette(event, mac)) return;
      if (!paletteOpen && anotherLayerOpen()) return;
      // Also keeps the engine's own use of the keys (printing, the address bar) away.
      event.preventDefault();
      setPaletteOpen(!paletteOpen);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [paletteOpen, setPaletteOpen]);

  useEffect(() => listen(openPaletteEvent, () => setPaletteOpen(true)), [setPaletteOpen]);
}
