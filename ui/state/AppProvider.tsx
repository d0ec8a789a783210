import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { toast } from "../components/toast";
import { applyAppearance } from "../appearance/apply";
import { translate, type TranslationKey, type TranslationParams } from "../i18n/translate";
import { isDesktopApp, listen } from "../shell";
import { normalizeLanguage } from "../appearance/normalize";
import { AppContext, LanguageContext, type AppState, type UpdateOptions } from "./appContext";
import { agentLaunchedEvent, agentLaunchText, agentLaunchToastMilliseconds, readAgentLaunch } from "./agentLaunch";
import { agentChangeEvent, createAgentUndo } from "./agentUndo";
import { saveConfigIfUnchanged } from "./commands";
import { defaultConfig } from "./defaults";
import { createDocumentHolder, type HeldDocument } from "./documentHolder";
import { errorText } from "./errors";
import { configUpdatedEvent, type FirstLoad } from "./firstLoad";
import { normalizeConfig } from "./normalize";
import { detectPlatform, detectWindowsVersion } from "./platform";
import type { AppConfig, Project, WindowsVersion } from "./types";

/** Why a save is refused while no load has succeeded. */
export const savesHeldMessage = "配置尚未成功加载，为避免覆盖配置文件，暂不保存";

export interface AppProviderProps {
  /** The holder starts from the first load's outcome, so the first commit shows the board. */
  firstLoad: FirstLoad;
  /** Whether an agent's change may be missing from the first load (see startFirstLoad). */
  takeMissedUpdate(): boolean;
  children: ReactNode;
}

export function AppProvider({ firstLoad, takeMissedUpdate, children }: AppProviderProps) {
  const [held, setHeld] = useState<HeldDocument>(() =>
    firstLoad.ok
      ? { config: normalizeConfig(firstLoad.config), revision: firstLoad.revision }
      : { config: normalizeConfig(defaultConfig()), revision: null },
  );
  // Async operations work on the document as it is when they run, not as it was when they began.
  const [holder] = useState(() => createDocumentHolder(held, setHeld));
  const config = held.config;
  const [loadError, setLoadError] = useState<string | null>(() => (firstLoad.ok ? null : errorText(firstLoad.error)));
  const [loadCount, setLoadCount] = useState(() => (firstLoad.ok ? 1 : 0));
  const [windowsVersion, setWindowsVersion] = useState<WindowsVersion>("windows-11");

  // Saves wait for a successful load: writing the document on screen over a file that failed to
  // load would replace the user's stored cards with the defaults.
  const loadedRef = useRef(firstLoad.ok);
  const firstFailureShown = useRef(false);

  const heldText = useCallback(
    (key: TranslationKey, params?: TranslationParams) => translate(holder.current().config.appearance.language, key, params),
    [holder],
  );

  const notify = useCallback(
    (kind: "success" | "error", key: TranslationKey, params?: TranslationParams) => {
      const text = heldText(key, params);
      if (kind === "success") toast.success(text);
      else toast.error(text);
    },
    [heldText],
  );

  const refresh = useCallback(async () => {
    try {
      await holder.load();
      loadedRef.current = true;
      setLoadError(null);
      setLoadCount((count) => count + 1);
    } catch (error) {
      loadedRef.current = false;
      setLoadError(errorText(error));
      notify("error", "loadConfigFailed", { error: errorText(error) });
    }
  }, [holder, notify]);

  const agentUndo = useMemo(
    () =>
      createAgentUndo({
        held: () => (loadedRef.current ? holder.current().config : null),
        saveIfUnchanged: saveConfigIfUnchanged,
        // The undo's save answers no revision: reading the file back brings the document it
        // wrote together with its revision, which the next save merges against.
        restore: () => refresh(),
        text: heldText,
      }),
    [holder, refresh, heldText],
  );

  const updateConfig = useCallback(
    async (next: AppConfig, startedFrom: HeldDocument, options: UpdateOptions = {}) => {
      try {
        if (!loadedRef.current) throw new Error(savesHeldMessage);
        await holder.save(next, startedFrom);
        if (!options.silent) notify("success", "configSaved");
      } catch (error) {
        notify("error", "saveFailed", { error: errorText(error) });
        throw error;
      }
    },
    [holder, notify],
  );

  const addProject = useCallback(
    (project: Project) => {
      const current = holder.current();
      return updateConfig({ ...current.config, projects: [...current.config.projects, project] }, current);
    },
    [holder, updateConfig],
  );

  // The file has the stamp already; holding it too keeps it through the page's next save.
  const applyProjectStamp = useCallback(
    (projectId: string, lastOpenedAt: number) => holder.stamp(projectId, lastOpenedAt),
    [holder],
  );

  useEffect(() => {
    if (firstLoad.ok || firstFailureShown.current) return;
    firstFailureShown.current = true;
    notify("error", "loadConfigFailed", { error: errorText(firstLoad.error) });
  }, [firstLoad, notify]);

  useEffect(() => {
    if (detectPlatform() !== "windows") return;
    let current = true;
    void detectWindowsVersion().then((version) => {
      if (current) setWindowsVersion(version);
    });
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    if (!isDesktopApp()) return;
    const stop = listen(configUpdatedEvent, () => {
      void refresh();
    });
    if (takeMissedUpdate()) void refresh();
    return stop;
  }, [refresh, takeMissedUpdate]);

  // Each agent's change comes just before the reload it causes, while the document it replaced
  // is still the held one.
  useEffect(() => {
    if (!isDesktopApp()) return;
    return listen(agentChangeEvent, (payload) => agentUndo.agentChanged(payload));
  }, [agentUndo]);

  // The user allowed agents to launch; each launch still shows what ran.
  useEffect(() => {
    if (!isDesktopApp()) return;
    return listen(agentLaunchedEvent, (payload) => {
      const launch = readAgentLaunch(payload);
      if (launch === null) return;
      toast.info(agentLaunchText(heldText("agentLaunched"), launch), { duration: agentLaunchToastMilliseconds });
    });
  }, [heldText]);

  const state = useMemo<AppState>(
    () => ({
      config,
      held,
      loadError,
      loadCount,
      windowsVersion,
      updateConfig,
      addProject,
      applyProjectStamp,
      refresh,
    }),
    [config, held, loadError, loadCount, windowsVersion, updateConfig, addProject, applyProjectStamp, refresh],
  );

  return (
    <AppContext.Provider value={state}>
      <LanguageContext.Provider value={normalizeLanguage(config.appearance.language)}>
        <AppliedAppearance appearance={config.appearance} windowsVersion={windowsVersion} />
        {children}
      </LanguageContext.Provider>
    </AppContext.Provider>
  );
}

/**
 * Applies the appearance before paint, so a stored dark mode or accent never shows a frame of
 * the previous one. As the holder's first child it does so before the screens below measure
 * anything in the same commit: their first layout already has the stored font and language, and
 * the page is not laid out twice.
 */
function AppliedAppearance({ appearance, windowsVersion }: { appearance: AppConfig["appearance"]; windowsVersion: WindowsVersion }) {
  useLayoutEffect(() => {
    applyAppearance(appearance, windowsVersion);
  }, [appearance, windowsVersion]);
  return null;
}
