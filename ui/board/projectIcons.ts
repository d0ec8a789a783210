import type { ComponentType, SVGProps } from "react";
import { isHexColor } from "../appearance/colors";
import { themeColors } from "../appearance/theme";
import type { TranslationKey } from "../i18n/tables";

// Icon names as documents store them: the icon set's PascalCase names in kebab form.

export type IconComponent = ComponentType<SVGProps<SVGSVGElement> & { size?: number | string; strokeWidth?: number | string }>;

export interface ProjectIcon {
  value: string;
  label: string;
  icon: IconComponent;
}

// A run of capitals is split before its last capital when a lower-case letter follows
// (AArrowDown -> A Arrow Down); a capital after a lower-case letter or digit starts a word.
function splitWords(pascalName: string): string[] {
  return pascalName
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .split(" ");
}

export function iconValue(pascalName: string): string {
  return splitWords(pascalName).join("-").toLowerCase();
}

export function iconLabel(pascalName: string): string {
  return splitWords(pascalName).join(" ");
}

function byCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** One entry per icon of the set, in the code-unit order of the PascalCase names. */
export function buildProjectIcons(iconSet: Readonly<Record<string, IconComponent>>): ProjectIcon[] {
  return Object.keys(iconSet)
    .sort(byCodeUnits)
    .map((name) => ({ value: iconValue(name), label: iconLabel(name), icon: iconSet[name]! }));
}

/**
 * Stored names looked up under another name. "terminal" shows the square terminal icon, the
 * one the name stood for when it was stored.
 */
export const iconAliases: Readonly<Record<string, string>> = {
  audio: "audio-lines",
  terminal: "square-terminal",
};

export function findIcon(icons: readonly ProjectIcon[], name: string): ProjectIcon | undefined {
  if (name === "") return undefined;
  const value = Object.hasOwn(iconAliases, name) ? iconAliases[name]! : name;
  return icons.find((entry) => entry.value === value);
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
 * What a project's tile shows. The colour needs no icon set, so `icons` may be null while the set
 * is loading; two projects with the same title get the same fallback icon and colour.
 */
export function resolveProjectIcon(
  project: { title: string; icon: string; iconColor: string },
  icons: readonly ProjectIcon[] | null,
): ResolvedProjectIcon {
  const sum = titleSum(project.title);
  const fallbackColor = iconColorChoices[sum % iconColorChoices.length]!;
  const background = isHexColor(project.iconColor)
    ? project.iconColor
    : (findIconColor(project.iconColor)?.hex ?? fallbackColor.hex);
  if (!icons || icons.length === 0) return { icon: undefined, background };
  return { icon: findIcon(icons, project.icon) ?? icons[sum % icons.length], background };
}
