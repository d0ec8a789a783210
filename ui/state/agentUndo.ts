import { toast } from "../components/toast";
import type { TranslationKey, TranslationParams } from "../i18n/translate";
import { errorText } from "./errors";
import { normalizeConfig } from "./normalize";
import { withNewerStamps } from "./projectStamps";
import type { AppConfig } from "./types";

/** Sent just before the configuration-updated event when the change was an agent's. */
export const agentChangeEvent = "velto-agent-change";
export const agentChangeToastId = "agent-change";
export const agentChangeToastMilliseconds = 10_000;

/** Which tool an agent used, and the stored file's revision right after its write. */
export interface AgentChange {
  tool: string;
  revision: string;
}

export function readAgentChange(payload: unknown): AgentChange | null {
  if (payload === null || typeof payload !== "object") return null;
  const { tool, revision } = payload as Record<string, unknown>;
  if (typeof tool !== "string" || typeof revision !== "string") return null;
  return { tool, revision };
}

/**
 * The agents' changes that one toast offers to undo: the document held before the first of them,
 * the file's revision after the latest, and each tool that took part, once, in order.
 */
export interface UndoRun {
  undoPoint: AppConfig;
  revision: string;
  tools: string[];
}

export function extendRun(run: UndoRun | null, held: AppConfig, change: AgentChange): UndoRun {
  if (run === null) return { undoPoint: held, revision: change.revision, tools: [change.tool] };
  const tools = run.tools.includes(change.tool) ? run.tools : [...run.tools, change.tool];
  return { undoPoint: run.undoPoint, revision: change.revision, tools };
}

export interface AgentUndoHost {
  /** The held document, or null while saves are held back after a failed load. */
  held(): AppConfig | null;
  /**
   * Saves while the stored file is still at `revision`. Cards' launch stamps do not count as a
   * change there, and the save keeps the file's stamps that are newer than the document's.
   */
  saveIfUnchanged(config: AppConfig, revision: string): Promise<boolean>;
  /** Makes a saved document the held one; never rejects. */
  restore(config: AppConfig): Promise<void>;
  /** A text in the language of the document held at the moment. */
  text(key: TranslationKey, params?: TranslationParams): string;
}

export interface AgentUndo {
  /** Takes the payload of an agent-change event; anything else than one is ignored. */
  agentChanged(payload: unknown): void;
}

export function createAgentUndo(host: AgentUndoHost): AgentUndo {
  // The run whose toast is on screen; it ends when the toast goes.
  let shown: UndoRun | null = null;
  let undoing = false;

  async function undo(run: UndoRun): Promise<void> {
    if (undoing) return;
    undoing = true;
    try {
      // Going back past the agent's change must not forget the cards launched since.
      const held = host.held();
      const base = normalizeConfig(run.undoPoint);
      const restored = held === null ? base : withNewerStamps(base, held);
      if (await host.saveIfUnchanged(restored, run.revision)) {
        await host.restore(restored);
        toast.success(host.text("configSaved"));
      } else {
        toast.error(host.text("undoStale"));
      }
    } catch (error) {
      toast.error(host.text("saveFailed", { error: errorText(error) }));
    } finally {
      undoing = false;
    }
  }

  return {
    agentChanged(payload) {
      const change = readAgentChange(payload);
      // Without a loaded document there is nothing to go back to: an undo would write the
      // defaults over the file.
      const held = host.held();
      if (change === null || held === null) return;
      const run = extendRun(shown, held, change);
      shown = run;
      toast.info(host.text("agentChanged", { tool: run.tools.join(", ") }), {
        id: agentChangeToastId,
        duration: agentChangeToastMilliseconds,
        action: { label: host.text("undo"), onPress: () => void undo(run) },
        onClose: () => {
          if (shown === run) shown = null;
        },
      });
    },

  };
}
