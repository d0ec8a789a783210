/** Sent by the native side when an agent launched a card's preset, whichever Velto process it used. */
export const agentLaunchedEvent = "velto-agent-launched";
/** An agent's launch ran a user's command: the toast stays long enough to be read. */
export const agentLaunchToastMilliseconds = 10_000;

export interface AgentLaunch {
  projectId: string;
  title: string;
  preset: string;
  command: string;
}

export function readAgentLaunch(payload: unknown): AgentLaunch | null {
  if (payload === null || typeof payload !== "object") return null;
  const { projectId, title, preset, command } = payload as Record<string, unknown>;
  if ([projectId, title, preset, command].some((value) => typeof value !== "string")) return null;
  return { projectId, title, preset, command } as AgentLaunch;
}

/**
 * The toast's text from its translated template. The card's texts are the user's own and may hold
 * braces, so each placeholder is filled in one pass and nothing filled in is read again.
 */
export function agentLaunchText(template: string, launch: AgentLaunch): string {
  const values: Record<string, string> = { title: launch.title, preset: launch.preset, command: launch.command };
  return template.replace(/\{(title|preset|command)\}/g, (_, name: string) => values[name]!);
}
