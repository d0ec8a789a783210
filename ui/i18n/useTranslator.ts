import { useCallback, useContext, useMemo } from "react";
import type { Language } from "../appearance/normalize";
import { LanguageContext } from "../state/appContext";
import { translate, type TranslationKey, type TranslationParams } from "./translate";

export interface Translator {
  language: Language;
  t(key: TranslationKey, params?: TranslationParams): string;
}

/** Texts in the language of the held document, looked up afresh on every render. */
export function useTranslator(): Translator {
  const language = useContext(LanguageContext);
  if (language === null) throw new Error("useApp must be used within AppProvider");
  const t = useCallback((key: TranslationKey, params?: TranslationParams) => translate(language, key, params), [language]);
  return useMemo(() => ({ language, t }), [language, t]);
}
