import { normalizeLanguage, type Language } from "../appearance/normalize";
import { themeColors } from "../appearance/theme";
import type { ProjectCategory } from "../state/types";
import { enUS, zhCN, type TranslationKey } from "./tables";

export type { TranslationKey } from "./tables";

export const translations: Readonly<Record<Language, Readonly<Record<TranslationKey, string>>>> = {
  "zh-CN": zhCN,
  "en-US": enUS,
};

export const languageOptions: readonly { value: Language; labelKey: TranslationKey }[] = [
  { value: "zh-CN", labelKey: "languageChinese" },
  { value: "en-US", labelKey: "languageEnglish" },
];

export type TranslationParams = Readonly<Record<string, string | number>>;

function entry(table: Readonly<Record<string, string>>, key: string): string | undefined {
  const text = Object.hasOwn(table, key) ? table[key] : undefined;
  return text === "" ? undefined : text;
}

/**
 * The text of a key in a language, falling back to Chinese and then to the key itself, with
 * every "{name}" of a given parameter replaced; unknown placeholders stay as written.
 */
export function translate(language: unknown, key: TranslationKey, params?: TranslationParams): string {
  let text = entry(translations[normalizeLanguage(language)], key) ?? entry(zhCN, key) ?? key;
  for (const [name, value] of Object.entries(params ?? {})) {
    // split/join rather than replaceAll: a "$&" in an error text must come through literally.
    text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

/** The translated name of a preset colour, or `fallback` for a custom or unknown value. */
export function themeColorLabel(language: unknown, value: string, fallback: string): string {
  const preset = themeColors.find((color) => color.value === value);
  return preset ? translate(language, preset.labelKey) : fallback;
}

const builtInCategoryNames: Readonly<Record<string, { name: string; key: TranslationKey }>> = {
  "category-1": { name: "分类 1", key: "categoryOne" },
  "category-2": { name: "分类 2", key: "categoryTwo" },
};

/** A built-in category is translated only while the user has not renamed it. */
export function categoryDisplayName(language: unknown, category: Pick<ProjectCategory, "id" | "name">): string {
  const builtIn = Object.hasOwn(builtInCategoryNames, category.id) ? builtInCategoryNames[category.id] : undefined;
  return builtIn && category.name === builtIn.name ? translate(language, builtIn.key) : category.name;
}
