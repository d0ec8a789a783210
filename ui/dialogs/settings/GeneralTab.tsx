import { useId } from "react";
import { isHexColor } from "../../appearance/colors";
import { normalizeLanguage } from "../../appearance/normalize";
import { findThemePreset, themeColors } from "../../appearance/theme";
import { ColorSwatches } from "../../components/ColorSwatches";
import { AppSelect } from "../../components/Select";
import { languageOptions, themeColorLabel } from "../../i18n/translate";
import { useTranslator } from "../../i18n/useTranslator";
import type { AppearanceConfig } from "../../state/types";
import type { CopyTabProps } from "./settingsCopyProps";
import { SectionHeader, SettingRow } from "./settingsLayout";
import { fontOptions } from "./settingsModel";

interface GeneralTabProps extends Omit<CopyTabProps, "platform"> {
  /** Installed font families, sorted; empty until they have been listed. */
  families: readonly string[];
}

/** The appearance: accent colour, interface font and language. */
export function GeneralTab({ copy, families, onChange }: GeneralTabProps) {
  const { language, t } = useTranslator();
  const ids = useId();
  const { themeColor, interfaceFont } = copy.appearance;

  const setAppearance = (change: Partial<AppearanceConfig>) =>
    onChange((latest) => ({ ...latest, appearance: { ...latest.appearance, ...change } }));

  return (
    <section>
      <SectionHeader title={t("appearance")} />
      <div className="flex flex-col gap-4">
        <SettingRow label={t("themeColor")} labelId={`${ids}-theme`}>
          <div role="group" aria-labelledby={`${ids}-theme`}>
            <ColorSwatches
              choices={themeColors.map((preset) => ({
                value: preset.value,
                hex: preset.accent,
                label: t("selectColor", { label: themeColorLabel(language, preset.value, preset.label) }),
              }))}
              selected={themeColor}
              onSelect={(value) => setAppearance({ themeColor: value })}
              customLabel={t("customThemeColor")}
              customTooltip={t("customColor")}
              customTestId="custom-theme-color"
              customColor={isHexColor(themeColor) ? themeColor : findThemePreset(themeColor).accent}
              onCustomOpen={() => {
                // Opening the picker makes the accent a custom one: a preset becomes its hex.
                if (!isHexColor(themeColor)) setAppearance({ themeColor: findThemePreset(themeColor).accent });
              }}
              onCustomPick={(color) => setAppearance({ themeColor: color })}
            />
          </div>
        </SettingRow>
        <SettingRow label={t("interfaceFont")} htmlFor={`${ids}-font`}>
          <AppSelect
            id={`${ids}-font`}
            label={t("interfaceFont")}
            value={interfaceFont}
            options={fontOptions(families, interfaceFont, t("systemFont"))}
            onValueChange={(value) => value !== "" && setAppearance({ interfaceFont: value })}
          />
        </SettingRow>
        <SettingRow label={t("interfaceLanguage")} htmlFor={`${ids}-language`}>
          <AppSelect
            id={`${ids}-language`}
            label={t("interfaceLanguage")}
            value={language}
            options={languageOptions.map((option) => ({ value: option.value, label: t(option.labelKey) }))}
            onValueChange={(value) => setAppearance({ language: normalizeLanguage(value) })}
          />
        </SettingRow>
      </div>
    </section>
  );
}
