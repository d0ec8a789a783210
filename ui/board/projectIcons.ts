import { isHexColor } from "../appearance/colors";
import { themeColors } from "../appearance/theme";
import type { TranslationKey } from "../i18n/tables";

/** An icon of the set: its stored name and its place in the list. */
export interface ProjectIcon {
  value: string;
  index: number;
}

/**
 * Stored names looked up under another name. "terminal" shows the square terminal icon, the
 * one the name stood for when it was stored.
 */
export const iconAliases: Readonly<Record<string, string>> = {
  audio: "audio-lines",
  terminal: "square-terminal",
};

const indexes = new WeakMap<readonly string[], ReadonlyMap<string, number>>();

/** The icon a stored name stands for, among the set's values in list order. */
export function findIcon(values: readonly string[], name: string): ProjectIcon | undefined {
  if (name === "") return undefined;
  const value = Object.hasOwn(iconAliases, name) ? iconAliases[name]! : name;
  let index = indexes.get(values);
  if (!index) {
    // A plain loop: two thousand calls of a callback would have the engine compile it at start.
    const places = new Map<string, number>();
    for (let place = 0; place < values.length; place += 1) places.set(values[place]!, place);
    indexes.set(values, places);
    index = places;
  }
  const place = index.get(value);
  return place === undefined ? undefined : { value, index: place };
}

export interface IconColorChoice {
  value: string;
  label: string;
  labelKey: TranslationKey;
  hex: string;
}

export const iconColorChoices: readonly IconColorChoice[] = themeColors.map((color) => ({
  value: color.value,
  label: color.label,
  labelKey: color.labelKey,
  hex: color.accent,
}));

/** Tile colours of older documents and the colour names that replaced them. */
export const legacyIconColors: Readonly<Record<string, string>> = {
  "bg-blue-600": "blue",
  "bg-indigo-500": "violet",
  "bg-emerald-500": "green",
  "bg-slate-900": "blue",
  "bg-orange-500": "orange",
  "bg-cyan-500": "teal",
};

export function findIconColor(stored: string): IconColorChoice | undefined {
  const value = Object.hasOwn(legacyIconColors, stored) ? legacyIconColors[stored]! : stored;
  return iconColorChoices.find((choice) => choice.value === value);
}

function titleSum(title: string): number {
  let sum = 0;
  for (const character of title) sum += character.charCodeAt(0);
  return sum;
}

export interface ResolvedProjectIcon {
  /** Undefined only while the icon set has not arrived. */
  icon: ProjectIcon | undefined;
  background: string;
}

/**
 * What a project's tile shows, given the set's values in list order. The colour needs no icon
 * set, so `values` may be null while the set is loading; two projects with the same title get the
 * same fallback icon and colour.
 */
export function resolveProjectIcon(
  project: { title: string; icon: string; iconColor: string },
  values: readonly string[] | null,
): ResolvedProjectIcon {
  const sum = titleSum(project.title);
  const fallbackColor = iconColorChoices[sum % iconColorChoices.length]!;
  const background = isHexColor(project.iconColor)
    ? project.iconColor
    : (findIconColor(project.iconColor)?.hex ?? fallbackColor.hex);
  if (!values || values.length === 0) return { icon: undefined, background };
  const fallback = sum % values.length;
  return { icon: findIcon(values, project.icon) ?? { value: values[fallback]!, index: fallback }, background };
}
