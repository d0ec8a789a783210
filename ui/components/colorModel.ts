import { hexChannels, isHexColor } from "../appearance/colors";

// Colour arithmetic of the colour picker. Colours travel as "#rrggbb" texts in lower case; the
// picker itself holds hue, saturation and value so that a grey or black keeps the hue it had.

/** Hue in degrees (0 to 360), saturation and value from 0 to 1. */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

/** The picker's colour when it is given none it can read. */
export const fallbackPickerColor = "#2563eb";

/** "#" and six lower-case hexadecimal digits, or null when the text is no such colour. */
export function normalizeHexColor(text: string): string | null {
  const trimmed = text.trim();
  const candidate = `#${trimmed.startsWith("#") ? trimmed.slice(1) : trimmed}`;
  return isHexColor(candidate) ? candidate.toLowerCase() : null;
}

/** `color` must be a valid "#rrggbb" text. */
export function hexToHsv(color: string): Hsv {
  const [r, g, b] = hexChannels(color).map((channel) => channel / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  let h = 0;
  if (d !== 0) {
    if (max === r) h = 60 * (((g - b) / d) % 6);
    else if (max === g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
  }
  if (h < 0) h += 360;
  return { h, s: max === 0 ? 0 : d / max, v: max };
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const c = v * s;
  // 360° is the same sector as 0°.
  const sector = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((sector % 2) - 1));
  let channels: [number, number, number];
  if (sector < 1) channels = [c, x, 0];
  else if (sector < 2) channels = [x, c, 0];
  else if (sector < 3) channels = [0, c, x];
  else if (sector < 4) channels = [0, x, c];
  else if (sector < 5) channels = [x, 0, c];
  else channels = [c, 0, x];
  const m = v - c;
  return `#${channels.map((channel) => Math.round((channel + m) * 255).toString(16).padStart(2, "0")).join("")}`;
}

/** The hue at full saturation and value: the fill under the saturation-value area. */
export function pureHueColor(h: number): string {
  return hsvToHex({ h, s: 1, v: 1 });
}

/**
 * The picker's state for `color`. The current state stays when it already shows that colour, so
 * the echo of the picker's own change, or a grey typed again, does not throw away the hue.
 */
export function hsvForColor(color: string, current: Hsv): Hsv {
  return hsvToHex(current) === color ? current : hexToHsv(color);
}

/** What an edit of the hex field means: the field's text, always led by "#", and the colour it names if any. */
export function readHexFieldEdit(input: string): { text: string; color: string | null } {
  const text = input.startsWith("#") ? input : `#${input}`;
  return { text, color: normalizeHexColor(text) };
}

function unitFraction(offset: number, size: number): number {
  // A collapsed area has no position; its left or top edge stands for it.
  if (!(size > 0)) return 0;
  return Math.min(1, Math.max(0, offset / size));
}

/** Saturation and value at a pointer offset from the area's top left corner, clamped to the area. */
export function saturationValueAt(x: number, y: number, width: number, height: number): { s: number; v: number } {
  return { s: unitFraction(x, width), v: 1 - unitFraction(y, height) };
}
