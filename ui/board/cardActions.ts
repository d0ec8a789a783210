// What a card's launch, editor, address, folder and copy controls do. Each action reads the
// document as it is when it runs, so a default terminal or editor changed in the settings applies
// to the next press on every card, and reports its outcome only through a toast.
import { toast } from "../components/toast";
import { translate, type TranslationKey, type TranslationParams } from "../i18n/translate";
import { openUrl, revealItemInDir, writeClipboardText } from "../shell";
import { markProjectOpened, openFolderInEditor, runInTerminal } from "../state/commands";
import { requestRepositoryRefresh } from "./repositoryStates";
import { errorText } from "../state/errors";
import type { AppConfig, EditorPreset, LaunchPreset, Project } from "../state/types";

/** A preset can run when its command is more than blanks; the command itself is passed as stored. */
export function isRunnablePreset(preset: LaunchPreset): boolean {
  return preset.command.trim() !== "";
}

/** The preset of `presetId`, or the project's default preset without one; only a runnable one. */
export function pickLaunchPreset(project: Project, presetId?: string): LaunchPreset | undefined {
  const id = presetId ?? project.defaultPresetId;
  const preset = project.presets.find((entry) => entry.id === id);
  return preset && isRunnablePreset(preset) ? preset : undefined;
}

/**
 * The project's own editor when it names one, else the document's default. A project whose
 * editor was removed gets none rather than the default: it asked for a particular editor.
 */
export function pickEditor(config: AppConfig, project: Project): EditorPreset | undefined {
  const editorId = project.editorId || config.defaultEditorId;
  return editorId ? config.editors.find((editor) => editor.id === editorId) : undefined;
}

export interface CardActions {
  runLaunchPreset(project: Project, presetId?: string): Promise<void>;
  openProjectInEditor(project: Project): Promise<void>;
  openProjectUrl(project: Project): Promise<void>;
  revealProjectFolder(project: Project): Promise<void>;
  copyProjectPathToClipboard(project: Project): Promise<void>;
}

/**
 * The card actions on the document `currentConfig` yields at each call; none of them rejects.
 * A launch or an editor opened stamps the card as used, and `applyStamp` gets the stamp to hold.
 */
export function createCardActions(
  currentConfig: () => AppConfig,
  applyStamp: (projectId: string, lastOpenedAt: number) => void = () => undefined,
): CardActions {
  // The language is read when the outcome is known, as the user may switch it meanwhile.
  const text = (key: TranslationKey, params?: TranslationParams) =>
    translate(currentConfig().appearance.language, key, params);
  const failed = (key: TranslationKey, error: unknown) => toast.error(text(key, { error: errorText(error) }));
  // The launch happened whatever becomes of its stamp: a failure is only logged.
  const stampOpened = async (project: Project) => {
    try {
      applyStamp(project.id, await markProjectOpened(project.id));
    } catch (error) {
      console.error(`mark_project_opened ${project.id}: ${errorText(error)}`);
    }
  };

  return {
    async runLaunchPreset(project, presetId) {
      const preset = pickLaunchPreset(project, presetId);
      if (!preset) {
        toast.error(text("launchCommandEmpty"));
        return;
      }
      try {
        await runInTerminal(currentConfig().terminal, project.path, preset.command);
        toast.success(text("launched", { name: preset.name }));
        requestRepositoryRefresh();
      } catch (error) {
        failed("launchFailed", error);
        return;
      }
      await stampOpened(project);
    },

    async openProjectInEditor(project) {
      const editor = pickEditor(currentConfig(), project);
      if (!editor) {
        toast.error(text("editorNotConfigured"));
        return;
      }
      try {
        await openFolderInEditor(editor.command, editor.args, project.path);
        toast.success(text("opened", { name: editor.name }));
        requestRepositoryRefresh();
      } catch (error) {
        failed("openFailed", error);
        return;
      }
      await stampOpened(project);
    },

    async openProjectUrl(project) {
      if (project.url.trim() === "") return;
      try {
        await openUrl(project.url);
      } catch (error) {
        failed("openUrlFailed", error);
      }
    },

    async revealProjectFolder(project) {
      try {
        await revealItemInDir(project.path);
      } catch (error) {
        failed("openPathFailed", error);
      }
    },

    async copyProjectPathToClipboard(project) {
      // WebKit (seen with WebKitGTK 2.50) lets a page write to the clipboard only within the
      // user's gesture, so the write must start in the press's own task: nothing may be awaited
      // before it.
      try {
        await writeClipboardText(project.path);
        toast.success(text("copied"));
      } catch (error) {
        failed("copyFailed", error);
      }
    },
  };
}
