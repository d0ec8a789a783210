// Colour arithmetic on "#rrggbb" texts, shared by the theme and by the window background.

export function isHexColor(value: unknown): value is string {
  return typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value);
}

export type Channels = [number, number, number];

export function hexChannels(color: string): Channels {
  return [1, 3, 5].map((start) => Number.parseInt(color.slice(start, start + 2), 16)) as Channels;
}

function hexByte(channel: number): string {
  return channel.toString(16).padStart(2, "0");
}

// Rounded from a fixed-point text so that a half that floating point lands just below
// (25 × 0.22 = 5.4999…) still rounds up, as the colour rules are written for exact halves.
function roundHalfUp(value: number): number {
  return Math.round(Number(value.toFixed(6)));
}

/** Moves every channel of `color` towards `target` (0 to 255) by `ratio`; lower-case result. */
export function mixHex(color: string, target: number, ratio: number): string {
  const mixed = hexChannels(color).map((channel) => roundHalfUp(channel + (target - channel) * ratio));
  return `#${mixed.map(hexByte).join("")}`;
}

/** "rgba(r, g, b, alpha)" with the alpha in its shortest decimal form. */
export function rgbaText(color: string, alpha: number): string {
  const [red, green, blue] = hexChannels(color);
  return `rgba(${red}, ${green}, ${blue}, ${String(alpha)})`;
}
