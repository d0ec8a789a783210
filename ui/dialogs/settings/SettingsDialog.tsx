import { useState } from "react";
import { normalizeLanguage } from "../../appearance/normalize";
import { primaryButton, secondaryButton } from "../../components/buttons";
import { AppDialog } from "../../components/Dialog";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../components/Tabs";
import { toast } from "../../components/toast";
import { translate, type TranslationKey } from "../../i18n/translate";
import { LanguageContext, useApp } from "../../state/appContext";
import { detectPlatform } from "../../state/platform";
import { AboutTab } from "./AboutTab";
import { BackupTab } from "./BackupTab";
import { EditorTab } from "./EditorTab";
import { GeneralTab } from "./GeneralTab";
import { McpTab } from "./McpTab";
import { appliedDocument, initialSettingsCopy, type SettingsCopy } from "./settingsModel";
import { TerminalTab } from "./TerminalTab";
import { useOpeningLoads } from "./useOpeningLoads";

export interface SettingsDialogProps {
  onClose(): void;
}

const tabs: readonly { value: string; labelKey: TranslationKey }[] = [
  { value: "general", labelKey: "general" },
  { value: "editor", labelKey: "editor" },
  { value: "terminal", labelKey: "terminal" },
  { value: "mcp", labelKey: "mcp" },
  { value: "import-export", labelKey: "importExport" },
  { value: "about", labelKey: "about" },
];

// The content column of every tab; its side padding leaves room for focus rings at its edges.
const tabContent = "mx-auto w-full max-w-[38rem] px-1 pb-2";

/**
 * Editors, terminals and the appearance, edited on a private copy made once on opening: nothing
 * reaches the held document until `applyChanges` or `save`, and any other way out discards it.
 */
export default function SettingsDialog({ onClose }: SettingsDialogProps) {
  const { config, held, updateConfig } = useApp();
  const [platform] = useState(detectPlatform);
  // The copy and every save of it belong to the document held on opening, revision included: the
  // native side merges the copy's changes against that document, keeping what others saved since.
  const [opening] = useState(held);
  const [copy, setCopy] = useState<SettingsCopy>(() => initialSettingsCopy(opening.config, platform));
  const [busy, setBusy] = useState(false);
  const { version, families, status } = useOpeningLoads();
  // The dialog speaks the copy's language, so a new language shows here before it is applied.
  const language = normalizeLanguage(copy.appearance.language);
  const t = (key: TranslationKey) => translate(language, key);

  const apply = async (close: boolean) => {
    if (busy) return;
    setBusy(true);
    try {
      await updateConfig(appliedDocument(opening.config, copy, platform), opening, { silent: true });
    } catch (error) {
      // The state holder has shown why; the copy stays for another try.
      console.error("Failed to apply settings", error);
      setBusy(false);
      return;
    }
    toast.success(t("settingsApplied"));
    if (close) onClose();
    else setBusy(false);
  };

  const footer = (
    <div className="ml-auto flex gap-2">
      <button type="button" className={secondaryButton} onClick={() => void apply(false)} disabled={busy}>
        {t("applyChanges")}
      </button>
      <button type="button" className={primaryButton} onClick={() => void apply(true)} disabled={busy}>
        {t("save")}
      </button>
    </div>
  );

  return (
    <LanguageContext.Provider value={language}>
      <AppDialog
        open
        onClose={onClose}
        width="52rem"
        height="42rem"
        title={t("settings")}
        closeLabel={t("cancel")}
        footer={footer}
        testId="settings-dialog"
      >
        <Tabs defaultValue="general" className="flex h-full min-h-0 flex-col">
          <TabsList className="mx-auto mb-4 grid w-full max-w-[38rem] shrink-0 grid-cols-6">
            {tabs.map((tab) => (
              <TabsTrigger key={tab.value} value={tab.value}>
                {t(tab.labelKey)}
              </TabsTrigger>
            ))}
          </TabsList>
          <div className="-mx-5 min-h-0 flex-1 overflow-y-auto px-5" data-testid="settings-content">
            <TabsContent value="general" className={tabContent}>
              <GeneralTab copy={copy} families={families} onChange={setCopy} />
            </TabsContent>
            <TabsContent value="editor" className={tabContent}>
              <EditorTab copy={copy} platform={platform} onChange={setCopy} />
            </TabsContent>
            <TabsContent value="terminal" className={tabContent}>
              <TerminalTab copy={copy} platform={platform} onChange={setCopy} />
            </TabsContent>
            <TabsContent value="mcp" className={tabContent}>
              <McpTab status={status} copy={copy} onChange={setCopy} />
            </TabsContent>
            <TabsContent value="import-export" className={tabContent}>
              <BackupTab copy={copy} platform={platform} onImported={onClose} />
            </TabsContent>
            <TabsContent value="about" className={tabContent}>
              <AboutTab version={version} colorMode={config.appearance.colorMode} />
            </TabsContent>
          </div>
        </Tabs>
      </AppDialog>
    </LanguageContext.Provider>
  );
}
