import type { AppearanceConfig } from "../state/types";
import { normalizeFontValue, geistFontStack } from "./fonts";
import { replaceLegacyThemeName } from "./theme";

export type Language = "zh-CN" | "en-US";

export const defaultAppearance: Readonly<AppearanceConfig> = {
  themeColor: "blue",
  interfaceFont: geistFontStack,
  colorMode: "light",
  language: "zh-CN",
};

export function normalizeLanguage(value: unknown): Language {
  return value === "en-US" ? "en-US" : "zh-CN";
}

// A field that is missing, null or not text keeps its default: stored documents and page
// storage may carry null where a value is absent.
function textField(record: Record<string, unknown>, key: "themeColor" | "colorMode"): string {
  const value = record[key];
  return typeof value === "string" ? value : defaultAppearance[key];
}

export function normalizeAppearance(appearance?: unknown): AppearanceConfig {
  const record =
    appearance !== null && typeof appearance === "object" ? (appearance as Record<string, unknown>) : {};
  const normalized: AppearanceConfig = {
    ...record,
    themeColor: replaceLegacyThemeName(textField(record, "themeColor")),
    interfaceFont: normalizeFontValue(record.interfaceFont),
    colorMode: textField(record, "colorMode"),
    language: normalizeLanguage(record.language),
  };
  // Manual is the default and is left out of the file; any other value reads as manual.
  if (record.projectOrder === "recent") normalized.projectOrder = "recent";
  else delete normalized.projectOrder;
  return normalized;
}
