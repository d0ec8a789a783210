import { useState } from "react";
import { isHexColor } from "../appearance/colors";
import { ColorPicker } from "./ColorPicker";
import { Popover, PopoverContent, PopoverTrigger } from "./Popover";

export interface SwatchChoice {
  value: string;
  hex: string;
  /** The swatch's accessible label and tooltip. */
  label: string;
}

export interface ColorSwatchesProps {
  choices: readonly SwatchChoice[];
  /** The stored colour: a choice's value, or a hex colour chosen in the picker. */
  selected: string;
  onSelect(value: string): void;
  customLabel: string;
  customTooltip: string;
  customTestId: string;
  /** The colour the picker shows. */
  customColor: string;
  /** Called as the picker opens: a named colour is then to become its hex. */
  onCustomOpen(): void;
  onCustomPick(color: string): void;
}

const swatch =
  "size-6 rounded-full border-2 outline-none transition-transform hover:scale-110 focus-visible:ring-3 focus-visible:ring-app-accent-soft";
const selectedRing = "border-foreground";
const unselectedRing = "border-background ring-1 ring-border";

/** The conic wheel of the custom swatch, the hues it offers. */
const wheel = "conic-gradient(from 90deg, #ef4444, #f59e0b, #22c55e, #06b6d4, #6366f1, #ec4899, #ef4444)";

/**
 * A row of round colour swatches and, last, the custom colour: a wheel that opens the colour
 * picker under it and, while a custom colour is chosen, shows it as its inner dot.
 */
export function ColorSwatches(props: ColorSwatchesProps) {
  const { choices, selected, onSelect, customColor } = props;
  const [customOpen, setCustomOpen] = useState(false);
  const custom = isHexColor(selected);
  return (
    <div className="flex flex-wrap items-center gap-2">
      {choices.map((choice) => {
        const chosen = choice.value === selected;
        return (
          <button
            key={choice.value}
            type="button"
            aria-label={choice.label}
            title={choice.label}
            aria-pressed={chosen}
            data-color={choice.value}
            style={{ backgroundColor: choice.hex }}
            onClick={() => onSelect(choice.value)}
            className={`${swatch} ${chosen ? selectedRing : unselectedRing}`}
          />
        );
      })}
      <Popover
        open={customOpen}
        onOpenChange={(open) => {
          if (open) props.onCustomOpen();
          setCustomOpen(open);
        }}
      >
        <PopoverTrigger
          aria-label={props.customLabel}
          title={props.customTooltip}
          aria-pressed={custom}
          data-testid={props.customTestId}
          style={{ backgroundImage: wheel }}
          className={`${swatch} flex items-center justify-center ${custom ? selectedRing : unselectedRing}`}
        >
          {custom && <span className="size-2.5 rounded-full ring-2 ring-white" style={{ backgroundColor: selected }} />}
        </PopoverTrigger>
        <PopoverContent align="center">
          <ColorPicker value={customColor} onChange={props.onCustomPick} />
        </PopoverContent>
      </Popover>
    </div>
  );
}
