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
  [key: string]: unknown;
}

export interface AppearanceConfig {
  themeColor: string;
  interfaceFont: string;
  colorMode: string;
  language: string;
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
  [key: string]: unknown;
}

export interface FolderEntry {
  path: string;
  name: string;
}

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
