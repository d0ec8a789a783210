import { Icon } from "lucide-react";
import { useState } from "react";
import { isHexColor } from "../appearance/colors";
import { ColorSwatches } from "../components/ColorSwatches";
import { Popover, PopoverContent, PopoverTrigger } from "../components/Popover";
import { themeColorLabel } from "../i18n/translate";
import { useTranslator } from "../i18n/useTranslator";
import { findIcon, iconColorChoices } from "../board/projectIcons";
import { useIconDrawing, useIconValues } from "../board/useProjectIcons";
import type { Project } from "../state/types";
import { IconPicker } from "./IconPicker";
import { customColorValue, fallbackCustomColor, previewColor } from "./projectForm";

interface IconChooserProps {
  form: Project;
  onChange(update: (form: Project) => Project): void;
}

/** The stored icon, else "bot", else the set's first icon; undefined while the set loads. */
function useCurrentIcon(icon: string): { value: string; index: number } | undefined {
  const values = useIconValues();
  if (!values || values.length === 0) return undefined;
  return findIcon(values, icon) ?? findIcon(values, "bot") ?? { value: values[0]!, index: 0 };
}

/** The icon button with its picker, and the row of colour swatches with the custom colour. */
export function ProjectIconChooser({ form, onChange }: IconChooserProps) {
  const { language, t } = useTranslator();
  const current = useCurrentIcon(form.icon);
  const drawing = useIconDrawing(current?.index);
  const [iconsOpen, setIconsOpen] = useState(false);
  const [rememberedCustom, setRememberedCustom] = useState(() => (isHexColor(form.iconColor) ? form.iconColor : fallbackCustomColor));

  return (
    <div className="flex flex-col items-center gap-4">
      <Popover open={iconsOpen} onOpenChange={setIconsOpen}>
        <PopoverTrigger
          aria-label={t("selectProjectIcon")}
          title={t("selectProjectIcon")}
          data-testid="project-icon-button"
          data-icon={current?.value ?? ""}
          style={{ backgroundColor: previewColor(form.iconColor) }}
          className="flex size-14 items-center justify-center rounded-full text-white shadow-[inset_0_0_0_1px_rgba(255,255,255,0.16),0_4px_12px_-4px_rgba(15,23,42,0.35)] outline-none transition-transform hover:scale-105 focus-visible:ring-3 focus-visible:ring-app-accent-soft"
        >
          {drawing && <Icon icon={drawing} className="size-6" strokeWidth={2} />}
        </PopoverTrigger>
        <PopoverContent className="w-[22rem]" align="center">
          <IconPicker
            icon={current?.value ?? "bot"}
            onSelect={(value) => {
              onChange((latest) => ({ ...latest, icon: value }));
              setIconsOpen(false);
            }}
          />
        </PopoverContent>
      </Popover>

      <ColorSwatches
        choices={iconColorChoices.map((choice) => ({
          value: choice.value,
          hex: choice.hex,
          label: t("selectColor", { label: themeColorLabel(language, choice.value, choice.label) }),
        }))}
        selected={form.iconColor}
        onSelect={(value) => onChange((latest) => ({ ...latest, iconColor: value }))}
        customLabel={t("customIconColor")}
        customTooltip={t("customColor")}
        customTestId="custom-color-button"
        customColor={customColorValue(form.iconColor, rememberedCustom)}
        onCustomOpen={() => {
          // Opening the picker makes the colour a custom one: a named colour becomes its hex.
          if (isHexColor(form.iconColor)) return;
          const value = customColorValue(form.iconColor, rememberedCustom);
          onChange((latest) => ({ ...latest, iconColor: value }));
        }}
        onCustomPick={(color) => {
          setRememberedCustom(color);
          onChange((latest) => ({ ...latest, iconColor: color }));
        }}
      />
    </div>
  );
}
