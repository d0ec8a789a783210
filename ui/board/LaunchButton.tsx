import { ChevronDown, Play } from "lucide-react";
import { menuPanel } from "../components/buttons";
import { LazyDropdownMenu } from "../components/LazyDropdownMenu";
import { useTranslator } from "../i18n/useTranslator";
import type { Project } from "../state/types";
import { useBoardActions } from "./boardActions";
import { isRunnablePreset } from "./cardActions";

/** The accent split button: the default preset on the left, every runnable preset behind the chevron. */
export function LaunchButton({ project, size }: { project: Project; size: "card" | "list" }) {
  const { t } = useTranslator();
  const { runLaunchPreset } = useBoardActions();
  const defaultPreset = project.presets.find((preset) => preset.id === project.defaultPresetId);
  const choices = project.presets.filter(isRunnablePreset);
  const height = size === "card" ? "h-9" : "h-8";
  const part = `inline-flex ${height} items-center justify-center bg-app-accent text-white transition-colors hover:bg-app-accent-hover disabled:cursor-not-allowed disabled:opacity-45 disabled:hover:bg-app-accent outline-none focus-visible:ring-2 focus-visible:ring-ring/60`;
  return (
    <div className={`flex min-w-0 flex-1 rounded-lg shadow-sm`} data-testid="launch-button">
      <button
        type="button"
        className={`${part} min-w-0 flex-1 gap-1.5 rounded-l-lg ${size === "card" ? "px-3 text-sm" : "px-2.5 text-[0.8125rem]"} font-medium`}
        title={defaultPreset?.name || t("launch")}
        disabled={!defaultPreset || !isRunnablePreset(defaultPreset)}
        onClick={() => runLaunchPreset(project)}
      >
        <Play className="size-3.5 shrink-0 fill-current" aria-hidden />
        <span className="truncate">{defaultPreset?.name || t("launch")}</span>
      </button>
      <LazyDropdownMenu
        triggerClassName={`${part} ${size === "card" ? "w-7" : "w-6"} shrink-0 rounded-r-lg border-l border-app-accent-divider`}
        disabled={choices.length < 2}
        triggerLabel={t("launch")}
        trigger={<ChevronDown className="size-3.5" aria-hidden />}
        align="end"
        sideOffset={6}
        contentClassName={menuPanel}
        items={choices.map((preset) => ({
          key: preset.id,
          icon: <Play className="fill-current" aria-hidden />,
          label: <span className="truncate">{preset.name}</span>,
          onSelect: () => runLaunchPreset(project, preset.id),
        }))}
      />
    </div>
  );
}
