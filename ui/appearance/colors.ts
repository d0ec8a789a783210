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

/**
 * Moves every channel of `color` towards `target` (0 to 255) by `ratio`, halves rounding up;
 * the result is in lower case.
 */
export function mixHex(color: string, target: number, ratio: number): string {
  const mixed = hexChannels(color).map((channel) => Math.round(channel + (target - channel) * ratio));
  return `#${mixed.map(hexByte).join("")}`;
}

/** "rgba(r, g, b, alpha)" with the alpha in its shortest decimal form. */
export function rgbaText(color: string, alpha: number): string {
  const [red, green, blue] = hexChannels(color);
  return `rgba(${red}, ${green}, ${blue}, ${String(alpha)})`;
}
