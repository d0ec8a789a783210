import { Code, Download, FileText, Folder, Terminal, Upload, type LucideIcon } from "lucide-react";
import { useMemo } from "react";
import { secondaryButton } from "../../components/buttons";
import { toast } from "../../components/toast";
import type { TranslationKey } from "../../i18n/translate";
import { useTranslator } from "../../i18n/useTranslator";
import { openDialog, saveDialog } from "../../shell";
import { useApp } from "../../state/appContext";
import { exportConfig, importConfig } from "../../state/commands";
import { errorText } from "../../state/errors";
import type { Platform } from "../../state/types";
import { SectionHeader } from "./settingsLayout";
import { exportFileName, formatByteSize, savedSize, type SettingsCopy } from "./settingsModel";

const jsonFilters = [{ name: "JSON", extensions: ["json"] }];

/** A card's tint as red, green, blue and its alpha in the light and the dark colour mode. */
interface Tint {
  rgb: string;
  light: number;
  dark: number;
}

interface StatisticCardProps {
  testId: string;
  title: string;
  value: string;
  unit: string;
  icon: LucideIcon;
  tint: Tint;
  dark: boolean;
}

/** A figure on a wash of its tint from the top-right corner into the card colour. */
function StatisticCard({ testId, title, value, unit, icon: Icon, tint, dark }: StatisticCardProps) {
  const background = `radial-gradient(circle at top right, rgba(${tint.rgb}, ${dark ? tint.dark : tint.light}), var(--card) ${dark ? 72 : 70}%)`;
  return (
    <div data-testid={testId} className="flex flex-col gap-3 rounded-xl border px-4 py-3 shadow-xs" style={{ background }}>
      <div className="flex items-start justify-between gap-2">
        <span className="text-xs text-muted-foreground">{title}</span>
        <Icon className="size-4 text-muted-foreground" aria-hidden />
      </div>
      <div className="flex items-baseline gap-1">
        <span data-testid="statistic-value" className="text-2xl leading-8 font-semibold tabular-nums">
          {value}
        </span>
        <span data-testid="statistic-unit" className="text-xs text-muted-foreground">
          {unit}
        </span>
      </div>
    </div>
  );
}

interface BackupTabProps {
  copy: SettingsCopy;
  platform: Platform;
  /** Closes the dialog after an import, leaving the copy unapplied. */
  onImported(): void;
}

/** What the configuration holds, its size as applying would save it, and export and import. */
export function BackupTab({ copy, platform, onImported }: BackupTabProps) {
  const { config, refresh } = useApp();
  const { t } = useTranslator();
  const dark = config.appearance.colorMode === "dark";
  const size = useMemo(() => formatByteSize(savedSize(config, copy, platform)), [config, copy, platform]);
  const [sizeValue = "", sizeUnit = ""] = size.split(" ");

  const exportDocument = async () => {
    try {
      const path = await saveDialog({ defaultName: exportFileName(Date.now()), filters: jsonFilters });
      if (path === null) return;
      await exportConfig(path);
      toast.success(t("configExported"));
    } catch (error) {
      toast.error(t("exportFailed", { error: errorText(error) }));
    }
  };

  const importDocument = async () => {
    try {
      const path = await openDialog({ filters: jsonFilters });
      if (path === null) return;
      await importConfig(path);
    } catch (error) {
      toast.error(t("importFailed", { error: errorText(error) }));
      return;
    }
    await refresh();
    toast.success(t("configImported"));
    onImported();
  };

  const count = (testId: string, title: TranslationKey, value: number, icon: LucideIcon, tint: Tint) => (
    <StatisticCard testId={testId} title={t(title)} value={String(value)} unit={t("dataCountUnit")} icon={icon} tint={tint} dark={dark} />
  );

  return (
    <section>
      <SectionHeader title={t("config")} />
      <div className="grid grid-cols-2 gap-3">
        {count("projects-card", "dataProjectsTitle", config.projects.length, Folder, { rgb: "37, 99, 235", light: 0.14, dark: 0.16 })}
        {count("editors-card", "dataEditorsTitle", copy.editors.length, Code, { rgb: "0, 183, 244", light: 0.14, dark: 0.15 })}
        {count("terminals-card", "dataTerminalsTitle", copy.terminals.length, Terminal, { rgb: "52, 211, 153", light: 0.14, dark: 0.14 })}
        <StatisticCard
          testId="size-card"
          title={t("dataConfigSizeTitle")}
          value={sizeValue}
          unit={sizeUnit}
          icon={FileText}
          tint={{ rgb: "245, 158, 11", light: 0.16, dark: 0.14 }}
          dark={dark}
        />
      </div>
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" className={secondaryButton} onClick={() => void exportDocument()}>
          <Upload className="size-4" aria-hidden />
          {t("export")}
        </button>
        <button type="button" className={secondaryButton} onClick={() => void importDocument()}>
          <Download className="size-4" aria-hidden />
          {t("import")}
        </button>
      </div>
    </section>
  );
}
