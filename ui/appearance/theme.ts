import type { TranslationKey } from "../i18n/tables";
import { isHexColor, mixHex, rgbaText } from "./colors";

/** The five colours derived from an accent for one colour mode. */
export interface ThemeRecord {
  accent: string;
  hover: string;
  divider: string;
  soft: string;
  border: string;
}

export interface ThemeColor {
  value: string;
  accent: string;
  labelKey: TranslationKey;
  /** The zh-CN label, shown where no translation is at hand. */
  label: string;
  light: ThemeRecord;
  dark: Omit<ThemeRecord, "divider">;
}

function lightRecord(accent: string): ThemeRecord {
  return {
    accent,
    hover: mixHex(accent, 0, 0.16),
    divider: mixHex(accent, 255, 0.22),
    soft: rgbaText(accent, 0.1),
    border: rgbaText(accent, 0.32),
  };
}

function presetColor(value: string, accent: string, labelKey: TranslationKey, label: string): ThemeColor {
  return {
    value,
    accent,
    labelKey,
    label,
    light: lightRecord(accent),
    dark: {
      accent,
      hover: mixHex(accent, 255, 0.12),
      soft: rgbaText(accent, 0.18),
      border: rgbaText(accent, 0.3),
    },
  };
}

/** The preset accents in display order; the first row also stands in for unknown names. */
export const themeColors: readonly ThemeColor[] = [
  presetColor("red", "#ff5b57", "colorRed", "红色"),
  presetColor("orange", "#ff7a34", "colorOrange", "橙色"),
  presetColor("amber", "#ffb83d", "colorAmber", "黄色"),
  presetColor("lime", "#78d400", "colorLime", "青柠"),
  presetColor("green", "#05b647", "colorGreen", "绿色"),
  presetColor("teal", "#00B7F4", "colorTeal", "青色"),
  presetColor("blue", "#1288e8", "colorBlue", "蓝色"),
  presetColor("violet", "#8257f4", "colorViolet", "紫色"),
  presetColor("pink", "#f45c96", "colorPink", "粉色"),
];

/** Names older documents may carry, and the presets that replaced them. */
export const legacyThemeAliases: Readonly<Record<string, string>> = {
  emerald: "green",
  indigo: "violet",
  slate: "blue",
};

export function replaceLegacyThemeName(value: string): string {
  return Object.hasOwn(legacyThemeAliases, value) ? legacyThemeAliases[value]! : value;
}

/** The preset a theme colour names, with unknown names (and no name) falling back to red. */
export function findThemePreset(themeColor: unknown): ThemeColor {
  const name = typeof themeColor === "string" ? replaceLegacyThemeName(themeColor) : "";
  return themeColors.find((color) => color.value === name) ?? themeColors[0]!;
}

/** The light-mode record of a preset name or a custom "#rrggbb" colour. */
export function resolveTheme(themeColor: unknown): ThemeRecord {
  if (isHexColor(themeColor)) return lightRecord(themeColor);
  return findThemePreset(themeColor).light;
}

/** The record to show in a colour mode; every mode other than "light" takes the dark variant. */
export function themeForMode(themeColor: unknown, colorMode: unknown): ThemeRecord {
  if (colorMode === "light") return resolveTheme(themeColor);
  if (isHexColor(themeColor)) {
    return {
      accent: themeColor,
      hover: mixHex(themeColor, 255, 0.12),
      divider: mixHex(themeColor, 255, 0.22),
      soft: rgbaText(themeColor, 0.24),
      border: rgbaText(themeColor, 0.34),
    };
  }
  const preset = findThemePreset(themeColor);
  return { ...preset.dark, divider: preset.light.divider };
}
