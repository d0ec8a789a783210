import { Icon } from "lucide-react";
import { useState } from "react";
import { isHexColor } from "../appearance/colors";
import { ColorPicker } from "../components/ColorPicker";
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

const selectedRing = "border-foreground";
const unselectedRing = "border-background ring-1 ring-black/10 dark:ring-white/15";

/** The conic wheel of the custom swatch, the hues it offers. */
const wheel = "conic-gradient(from 90deg, #ef4444, #f59e0b, #22c55e, #06b6d4, #6366f1, #ec4899, #ef4444)";

/** The icon button with its picker, and the row of colour swatches with the custom colour. */
export function ProjectIconChooser({ form, onChange }: IconChooserProps) {
  const { language, t } = useTranslator();
  const current = useCurrentIcon(form.icon);
  const drawing = useIconDrawing(current?.index);
  const [iconsOpen, setIconsOpen] = useState(false);
  const [customOpen, setCustomOpen] = useState(false);
  const [rememberedCustom, setRememberedCustom] = useState(() => (isHexColor(form.iconColor) ? form.iconColor : fallbackCustomColor));
  const custom = isHexColor(form.iconColor);

  const openCustom = (open: boolean) => {
    // Opening the picker makes the colour a custom one: a named colour becomes its hex.
    if (open && !isHexColor(form.iconColor)) {
      const value = customColorValue(form.iconColor, rememberedCustom);
      onChange((latest) => ({ ...latest, iconColor: value }));
    }
    setCustomOpen(open);
  };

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

      <div className="flex flex-wrap items-center justify-center gap-2">
        {iconColorChoices.map((choice) => {
          const selected = form.iconColor === choice.value;
          const label = t("selectColor", { label: themeColorLabel(language, choice.value, choice.label) });
          return (
            <button
              key={choice.value}
              type="button"
              aria-label={label}
              title={label}
              aria-pressed={selected}
              data-color={choice.value}
              style={{ backgroundColor: choice.hex }}
              onClick={() => onChange((latest) => ({ ...latest, iconColor: choice.value }))}
              className={`size-6 rounded-full border-2 outline-none transition-transform hover:scale-110 focus-visible:ring-3 focus-visible:ring-app-accent-soft ${
                selected ? selectedRing : unselectedRing
              }`}
            />
          );
        })}
        <Popover open={customOpen} onOpenChange={openCustom}>
          <PopoverTrigger
            aria-label={t("customIconColor")}
            title={t("customColor")}
            aria-pressed={custom}
            data-testid="custom-color-button"
            style={{ backgroundImage: wheel }}
            className={`flex size-6 items-center justify-center rounded-full border-2 outline-none transition-transform hover:scale-110 focus-visible:ring-3 focus-visible:ring-app-accent-soft ${
              custom ? selectedRing : unselectedRing
            }`}
          >
            {custom && <span className="size-2.5 rounded-full ring-2 ring-white" style={{ backgroundColor: form.iconColor }} />}
          </PopoverTrigger>
          <PopoverContent align="center">
            <ColorPicker
              value={customColorValue(form.iconColor, rememberedCustom)}
              onChange={(color) => {
                setRememberedCustom(color);
                onChange((latest) => ({ ...latest, iconColor: color }));
              }}
            />
          </PopoverContent>
        </Popover>
      </div>
    </div>
  );
}
