import { Pipette } from "lucide-react";
import { useState, type CSSProperties, type PointerEvent } from "react";
import { isHexColor } from "../appearance/colors";
import { useTranslator } from "../i18n/useTranslator";
import { iconButton } from "./buttons";
import {
  fallbackPickerColor,
  hexToHsv,
  hsvForColor,
  hsvToHex,
  normalizeHexColor,
  pureHueColor,
  readHexFieldEdit,
  saturationValueAt,
  type Hsv,
} from "./colorModel";

// The screen colour sampler exists only in some engines (WebKitGTK 2.50 has none), so the DOM types
// may not know it.
interface ScreenColorSampler {
  open(): Promise<{ sRGBHex: string }>;
}
type ScreenColorSamplerConstructor = new () => ScreenColorSampler;

function screenColorSampler(): ScreenColorSamplerConstructor | undefined {
  return (window as Window & { EyeDropper?: ScreenColorSamplerConstructor }).EyeDropper;
}

const hueTrack = "linear-gradient(to right, #ef4444, #f97316, #eab308, #22c55e, #06b6d4, #3b82f6, #a855f7, #ec4899, #ef4444)";

// The track is the input itself; the thumb is filled with the pure hue.
const hueSlider = [
  "h-3 min-w-0 flex-1 cursor-pointer appearance-none rounded-full outline-none shadow-[inset_0_0_0_1px_rgba(0,0,0,0.08)] focus-visible:ring-3 focus-visible:ring-app-accent-soft",
  "[&::-webkit-slider-thumb]:size-4 [&::-webkit-slider-thumb]:appearance-none [&::-webkit-slider-thumb]:rounded-full [&::-webkit-slider-thumb]:border-2",
  "[&::-webkit-slider-thumb]:border-white [&::-webkit-slider-thumb]:bg-(--velto-hue) [&::-webkit-slider-thumb]:shadow-[0_0_0_1px_rgba(0,0,0,0.25),0_1px_3px_rgba(0,0,0,0.3)]",
  "[&::-moz-range-thumb]:size-4 [&::-moz-range-thumb]:rounded-full [&::-moz-range-thumb]:border-2 [&::-moz-range-thumb]:border-white",
  "[&::-moz-range-thumb]:bg-(--velto-hue) [&::-moz-range-thumb]:shadow-[0_0_0_1px_rgba(0,0,0,0.25),0_1px_3px_rgba(0,0,0,0.3)]",
].join(" ");

const hexField =
  "h-9 min-w-0 flex-1 rounded-lg border bg-background px-3 font-mono text-sm shadow-xs outline-none transition-[border-color,box-shadow] dark:bg-white/[0.04]";
const hexFieldValid = "focus:border-app-accent focus:ring-3 focus:ring-app-accent-soft";
const hexFieldInvalid = "border-destructive focus:border-destructive focus:ring-3 focus:ring-destructive/20";

/**
 * A colour chosen on a saturation-value area and a hue slider, typed as hex, or sampled from the
 * screen. `onChange` hears "#rrggbb" in lower case whenever the user sets a valid colour.
 */
export function ColorPicker({ value, onChange }: { value: string; onChange(color: string): void }) {
  const { t } = useTranslator();
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(normalizeHexColor(value) ?? fallbackPickerColor));
  const [hexText, setHexText] = useState(() => hsvToHex(hsv));
  const [seenValue, setSeenValue] = useState(value);
  const color = hsvToHex(hsv);

  // A new value from outside; the echo of the picker's own change names the colour it already
  // shows and leaves hue and field alone.
  if (value !== seenValue) {
    setSeenValue(value);
    const incoming = normalizeHexColor(value);
    if (incoming !== null && incoming !== color) {
      setHsv(hexToHsv(incoming));
      setHexText(incoming);
    }
  }

  const pick = (next: Hsv) => {
    const nextColor = hsvToHex(next);
    setHsv(next);
    setHexText(nextColor);
    onChange(nextColor);
  };

  const editHex = (input: string) => {
    const edit = readHexFieldEdit(input);
    setHexText(edit.text);
    if (edit.color === null) return;
    setHsv(hsvForColor(edit.color, hsv));
    onChange(edit.color);
  };

  const pickAtPointer = (event: PointerEvent<HTMLDivElement>) => {
    const area = event.currentTarget.getBoundingClientRect();
    pick({ h: hsv.h, ...saturationValueAt(event.clientX - area.left, event.clientY - area.top, area.width, area.height) });
  };

  const Sampler = screenColorSampler();
  const sampleScreen = async () => {
    if (Sampler === undefined) return;
    let sampled: string;
    try {
      sampled = (await new Sampler().open()).sRGBHex;
    } catch {
      // The user closed the sampler without choosing.
      return;
    }
    editHex(sampled);
  };

  const hexInvalid = !isHexColor(hexText);

  return (
    <div data-testid="color-picker" className="flex w-64 flex-col gap-3">
      <div
        data-testid="color-area"
        className="relative h-36 cursor-crosshair touch-none rounded-lg shadow-[inset_0_0_0_1px_rgba(0,0,0,0.08)] select-none"
        style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, transparent), ${pureHueColor(hsv.h)}` }}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          pickAtPointer(event);
        }}
        onPointerMove={(event) => {
          if ((event.buttons & 1) !== 0) pickAtPointer(event);
        }}
      >
        <div
          className="pointer-events-none absolute size-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-white shadow-[0_0_0_1px_rgba(0,0,0,0.3)]"
          style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%`, backgroundColor: color }}
        />
      </div>
      <div className="flex items-center gap-3">
        <div className="size-7 shrink-0 rounded-full shadow-[inset_0_0_0_1px_rgba(0,0,0,0.12)]" style={{ backgroundColor: color }} />
        <input
          type="range"
          min={0}
          max={360}
          step={1}
          aria-label="Hue"
          value={Math.round(hsv.h)}
          onChange={(event) => pick({ ...hsv, h: Number(event.target.value) })}
          className={hueSlider}
          style={{ background: hueTrack, "--velto-hue": pureHueColor(hsv.h) } as CSSProperties}
        />
      </div>
      <div className="flex items-center gap-2">
        <input
          value={hexText.toUpperCase()}
          onChange={(event) => editHex(event.target.value)}
          onBlur={() => setHexText(color)}
          aria-label={t("hexColor")}
          aria-invalid={hexInvalid}
          data-invalid={hexInvalid ? "" : undefined}
          spellCheck={false}
          autoComplete="off"
          className={`${hexField} ${hexInvalid ? hexFieldInvalid : hexFieldValid}`}
        />
        <button
          type="button"
          className={iconButton}
          aria-label={t("pickScreenColor")}
          title={t("pickScreenColor")}
          disabled={Sampler === undefined}
          onClick={() => void sampleScreen()}
        >
          <Pipette className="size-4" aria-hidden />
        </button>
      </div>
    </div>
  );
}
