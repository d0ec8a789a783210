import { Plus, Star, Trash2 } from "lucide-react";
import { useState } from "react";
import { ghostIconButton } from "../components/buttons";
import { textInput } from "../components/fields";
import { useTranslator } from "../i18n/useTranslator";
import { defaultStartCommand } from "../state/defaults";
import type { LaunchPreset, Project } from "../state/types";
import { FieldTooltip } from "./FieldTooltip";
import { withNewPreset, withoutPreset, withPresetChange } from "./projectForm";

const rowColumns = "grid grid-cols-[8.5rem_minmax(0,1fr)_2rem] items-center gap-2";

interface CommandsProps {
  form: Project;
  onChange(update: (form: Project) => Project): void;
}

/** A command field that shows its whole command above itself while it has the focus. */
function CommandField({ preset, placeholder, label, onCommand }: { preset: LaunchPreset; placeholder: string; label: string; onCommand(command: string): void }) {
  const [focused, setFocused] = useState<HTMLInputElement | null>(null);
  return (
    <>
      <input
        value={preset.command}
        onChange={(event) => onCommand(event.target.value)}
        onFocus={(event) => setFocused(event.currentTarget)}
        onBlur={() => setFocused(null)}
        placeholder={placeholder}
        aria-label={label}
        spellCheck={false}
        autoComplete="off"
        className={`${textInput} font-mono text-[0.8125rem]`}
      />
      {focused && preset.command.trim() !== "" && <FieldTooltip anchor={focused} text={preset.command} testId="command-tooltip" />}
    </>
  );
}

const trashButton = `${ghostIconButton} text-muted-foreground hover:text-destructive`;

/** The project's launch presets: additional ones first, the Start preset last. */
export function ProjectCommands({ form, onChange }: CommandsProps) {
  const { t } = useTranslator();
  const [start, ...additional] = form.presets;
  const startIsDefault = form.defaultPresetId === start!.id;
  return (
    <section className="mx-auto w-full max-w-[38rem]" aria-labelledby="project-commands-heading">
      <div className="mb-3 flex items-center justify-between">
        <h3 id="project-commands-heading" className="text-sm font-semibold">
          {t("executeCommand")}
        </h3>
        <button
          type="button"
          onClick={() => onChange(withNewPreset)}
          className="inline-flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-[0.8125rem] font-medium text-app-accent transition-colors hover:bg-app-accent-soft"
        >
          <Plus className="size-4" aria-hidden />
          {t("add")}
        </button>
      </div>
      <div className="flex flex-col gap-2">
        {additional.map((preset) => (
          <div key={preset.id} className={rowColumns} data-testid="preset-row">
            <input
              value={preset.name}
              onChange={(event) => {
                const name = event.target.value;
                onChange((current) => withPresetChange(current, preset.id, { name }));
              }}
              placeholder={t("inputPlaceholder")}
              aria-label={t("inputPlaceholder")}
              autoComplete="off"
              className={textInput}
            />
            <CommandField
              preset={preset}
              placeholder={t("commandPlaceholder")}
              label={preset.name.trim() === "" ? t("commandPlaceholder") : preset.name}
              onCommand={(command) => onChange((current) => withPresetChange(current, preset.id, { command }))}
            />
            <button
              type="button"
              className={trashButton}
              aria-label={t("deletePreset")}
              title={t("deletePreset")}
              onClick={() => onChange((current) => withoutPreset(current, preset.id))}
            >
              <Trash2 className="size-4 text-destructive" aria-hidden />
            </button>
          </div>
        ))}
        <div className={rowColumns} data-testid="start-row">
          <button
            type="button"
            aria-pressed={startIsDefault}
            onClick={() => onChange((current) => ({ ...current, defaultPresetId: current.presets[0]!.id }))}
            className={`inline-flex h-9 items-center gap-2 rounded-lg border px-3 text-sm font-medium transition-colors ${
              startIsDefault
                ? "border-app-accent-border bg-app-accent-soft text-app-accent"
                : "bg-card text-foreground hover:bg-black/[0.04] dark:bg-white/[0.04] dark:hover:bg-white/[0.08]"
            }`}
          >
            <Star className={`size-4 ${startIsDefault ? "fill-amber-400 text-amber-400" : "text-muted-foreground"}`} aria-hidden />
            Start
          </button>
          <CommandField
            preset={start!}
            placeholder={defaultStartCommand()}
            label="Start"
            onCommand={(command) => onChange((current) => withPresetChange(current, current.presets[0]!.id, { command }))}
          />
          <button
            type="button"
            className={trashButton}
            aria-label={t("clearStartCommand")}
            title={t("clearStartCommand")}
            onClick={() => onChange((current) => withPresetChange(current, current.presets[0]!.id, { command: "" }))}
          >
            <Trash2 className="size-4" aria-hidden />
          </button>
        </div>
      </div>
    </section>
  );
}
