import { defaultAppearance } from "../appearance/normalize";
import { detectPlatform } from "./platform";
import type {
  AppConfig,
  EditorPreset,
  LaunchPreset,
  McpStatus,
  Platform,
  ProjectCategory,
  TerminalPreset,
} from "./types";

export const appVersionFallback = "1.0.1";

/** The two categories of a new document; their names are translated while left unchanged. */
export function defaultCategories(): ProjectCategory[] {
  return [
    { id: "category-1", name: "分类 1" },
    { id: "category-2", name: "分类 2" },
  ];
}

/** The platform's built-in terminals; the first is the default of a new document. */
export function defaultTerminals(platform: Platform = detectPlatform()): TerminalPreset[] {
  if (platform === "windows") {
    return [
      { id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" },
      { id: "powershell", name: "PowerShell", kind: "powershell", command: "powershell.exe" },
    ];
  }
  return [{ id: "system", name: "系统默认终端", kind: "system", command: "" }];
}

/** Editors the settings propose when a document has none; not part of the default document. */
export function defaultEditors(platform: Platform = detectPlatform()): EditorPreset[] {
  if (platform === "windows") return [];
  return [
    { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
    { id: "code", name: "VS Code", command: "code", args: ["{path}"] },
    { id: "cursor", name: "Cursor", command: "cursor", args: ["{path}"] },
  ];
}

export function defaultStartCommand(platform: Platform = detectPlatform()): string {
  return platform === "windows" ? ".\\start.bat" : "./start.sh";
}

export function createStartPreset(platform: Platform = detectPlatform()): LaunchPreset {
  return { id: crypto.randomUUID(), name: "Start", command: defaultStartCommand(platform) };
}

export function defaultConfig(platform: Platform = detectPlatform()): AppConfig {
  const terminals = defaultTerminals(platform);
  const first = terminals[0]!;
  return {
    projects: [],
    categories: defaultCategories(),
    editors: [],
    terminals,
    defaultTerminalId: first.id,
    terminal: { kind: first.kind, command: first.command },
    appearance: { ...defaultAppearance },
  };
}

/** What an agent client pastes into its settings to reach the shipped program's server. */
export const mcpClientConfig = {
  mcpServers: { velto: { type: "streamable-http", url: "http://127.0.0.1:52501/mcp" } },
};

/**
 * What an agent client that starts its servers as programs pastes into its settings, naming the
 * program `velto` as found on PATH; the desktop shell names the full path instead when that
 * finds another program or none.
 */
export const mcpProgramClientConfig = {
  mcpServers: { velto: { command: "velto", args: ["mcp"] } },
};

/** The agent-server status outside the desktop shell, where no server runs. */
export function browserMcpStatus(): McpStatus {
  return {
    name: "VELTO MCP",
    available: false,
    address: "localhost:52501",
    url: "http://127.0.0.1:52501/mcp",
    configJson: structuredClone(mcpClientConfig),
    error: "Desktop app only",
  };
}
