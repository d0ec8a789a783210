import { useId, useState } from "react";
import { isHexColor } from "../../appearance/colors";
import { normalizeLanguage } from "../../appearance/normalize";
import { findThemePreset, themeColors } from "../../appearance/theme";
import { ColorPicker } from "../../components/ColorPicker";
import { Popover, PopoverContent, PopoverTrigger } from "../../components/Popover";
import { AppSelect } from "../../components/Select";
import { languageOptions, themeColorLabel } from "../../i18n/translate";
import { useTranslator } from "../../i18n/useTranslator";
import type { AppearanceConfig } from "../../state/types";
import type { CopyTabProps } from "./settingsCopyProps";
import { SectionHeader, SettingRow } from "./settingsLayout";
import { fontOptions } from "./settingsModel";

const selectedRing = "border-foreground";
const unselectedRing = "border-background ring-1 ring-border";
const swatch = "size-6 rounded-full border-2 outline-none transition-transform hover:scale-110 focus-visible:ring-3 focus-visible:ring-app-accent-soft";

/** The conic wheel of the custom swatch, the hues it offers. */
const wheel = "conic-gradient(from 90deg, #ef4444, #f59e0b, #22c55e, #06b6d4, #6366f1, #ec4899, #ef4444)";

interface GeneralTabProps extends Omit<CopyTabProps, "platform"> {
  /** Installed font families, sorted; empty until they have been listed. */
  families: readonly string[];
}

/** The appearance: accent colour, interface font and language. */
export function GeneralTab({ copy, families, onChange }: GeneralTabProps) {
  const { language, t } = useTranslator();
  const ids = useId();
  const [customOpen, setCustomOpen] = useState(false);
  const { themeColor, interfaceFont } = copy.appearance;
  const custom = isHexColor(themeColor);

  const setAppearance = (change: Partial<AppearanceConfig>) =>
    onChange((latest) => ({ ...latest, appearance: { ...latest.appearance, ...change } }));

  const openCustom = (open: boolean) => {
    // Opening the picker makes the accent a custom one: a preset becomes its hex.
    if (open && !custom) setAppearance({ themeColor: findThemePreset(themeColor).accent });
    setCustomOpen(open);
  };

  return (
    <section>
      <SectionHeader title={t("appearance")} />
      <div className="flex flex-col gap-4">
        <SettingRow label={t("themeColor")} labelId={`${ids}-theme`}>
          <div role="group" aria-labelledby={`${ids}-theme`} className="flex flex-wrap items-center gap-2">
            {themeColors.map((preset) => {
              const label = t("selectColor", { label: themeColorLabel(language, preset.value, preset.label) });
              const selected = themeColor === preset.value;
              return (
                <button
                  key={preset.value}
                  type="button"
                  aria-label={label}
                  title={label}
                  aria-pressed={selected}
                  data-color={preset.value}
                  style={{ backgroundColor: preset.accent }}
                  onClick={() => setAppearance({ themeColor: preset.value })}
                  className={`${swatch} ${selected ? selectedRing : unselectedRing}`}
                />
              );
            })}
            <Popover open={customOpen} onOpenChange={openCustom}>
              <PopoverTrigger
                aria-label={t("customThemeColor")}
                title={t("customColor")}
                aria-pressed={custom}
                data-testid="custom-theme-color"
                style={{ backgroundImage: wheel }}
                className={`${swatch} flex items-center justify-center ${custom ? selectedRing : unselectedRing}`}
              >
                {custom && <span className="size-2.5 rounded-full ring-2 ring-white" style={{ backgroundColor: themeColor }} />}
              </PopoverTrigger>
              <PopoverContent align="center">
                <ColorPicker
                  value={custom ? themeColor : findThemePreset(themeColor).accent}
                  onChange={(color) => setAppearance({ themeColor: color })}
                />
              </PopoverContent>
            </Popover>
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
