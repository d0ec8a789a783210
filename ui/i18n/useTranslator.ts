import { useCallback, useMemo } from "react";
import { normalizeLanguage, type Language } from "../appearance/normalize";
import { useApp } from "../state/appContext";
import { translate, type TranslationKey, type TranslationParams } from "./translate";

export interface Translator {
  language: Language;
  t(key: TranslationKey, params?: TranslationParams): string;
}

/** Texts in the language of the held document, looked up afresh on every render. */
export function useTranslator(): Translator {
  const language = normalizeLanguage(useApp().config.appearance.language);
  const t = useCallback((key: TranslationKey, params?: TranslationParams) => translate(language, key, params), [language]);
  return useMemo(() => ({ language, t }), [language, t]);
}
