// The configuration document as the interface holds it: plain data with the file's JSON keys.
// Index signatures let keys this version does not know pass through untouched.

export type Platform = "windows" | "macos" | "linux" | "unknown";
export type WindowsVersion = "windows-10" | "windows-11";

export interface ProjectCategory {
  id: string;
  name: string;
  [key: string]: unknown;
}

export interface EditorPreset {
  id: string;
  name: string;
  command: string;
  args: string[];
  [key: string]: unknown;
}

export interface TerminalPreset {
  id: string;
  name: string;
  kind: string;
  command: string;
  [key: string]: unknown;
}

export interface TerminalConfig {
  kind: string;
  command: string;
}

export interface LaunchPreset {
  id: string;
  name: string;
  command: string;
  [key: string]: unknown;
}

export interface Project {
  id: string;
  title: string;
  description: string;
  path: string;
  url: string;
  icon: string;
  iconColor: string;
  editorId?: string | null;
  categoryId?: string | null;
  presets: LaunchPreset[];
  defaultPresetId: string;
  /** When the card was last launched or opened, in milliseconds since the epoch; absent if never. */
  lastOpenedAt?: number;
  [key: string]: unknown;
}

/** The board's order: the document's own, or by recent use. Absent means manual. */
export type ProjectOrder = "manual" | "recent";

export interface AppearanceConfig {
  themeColor: string;
  interfaceFont: string;
  colorMode: string;
  language: string;
  projectOrder?: ProjectOrder;
}

/** The agent server's settings; each is left out while it has its default. */
export interface McpSettings {
  /** Agents may launch cards and open them in editors (only commands the user has launched). */
  allowAgentLaunch?: boolean;
  [key: string]: unknown;
}

export interface AppConfig {
  projects: Project[];
  categories: ProjectCategory[];
  editors: EditorPreset[];
  defaultEditorId?: string | null;
  terminals: TerminalPreset[];
  defaultTerminalId: string;
  terminal: TerminalConfig;
  appearance: AppearanceConfig;
  mcp?: McpSettings;
  [key: string]: unknown;
}

export interface FolderEntry {
  path: string;
  name: string;
}

/** A Git working tree found under a folder; `branch` is null when HEAD is detached. */
export interface DiscoveredRepository {
  path: string;
  name: string;
  branch: string | null;
}

export interface Discovery {
  repositories: DiscoveredRepository[];
  /** The scan ended early (a cancel, or too many folders): the list is what it found. */
  truncated: boolean;
}

export interface DiscoveryProgress {
  scanId: string;
  folders: number;
  repositories: number;
}

/** A card folder's Git state; `branch` holds the short commit when `detached`. */
export interface RepositoryState {
  branch: string | null;
  detached: boolean;
  changed: number;
  /** Counting stopped early: `changed` is a lower bound. */
  changedCapped: boolean;
  ahead: number | null;
  behind: number | null;
}

/** By folder: the state, or why the repository could not be read. Other folders are absent. */
export type RepositoryStates = Record<string, RepositoryState | { error: string }>;

export interface FontFamily {
  family: string;
  aliases: string[];
}

export interface McpStatus {
  name: string;
  available: boolean;
  address: string;
  url: string;
  configJson: unknown;
  error?: string | null;
}
