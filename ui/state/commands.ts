// One asynchronous function per native command. Outside the desktop shell each one answers from
// page storage, with an empty or fixed value, or fails with its desktop-only message.
import { appVersion, invoke, isDesktopApp } from "../shell";
import { appVersionFallback, browserMcpStatus, mcpProgramClientConfig } from "./defaults";
import type {
  AppConfig,
  Discovery,
  FolderEntry,
  FontFamily,
  McpStatus,
  RepositoryStates,
  TerminalConfig,
} from "./types";
import { readWebConfig, writeWebConfig } from "./webStorage";

function desktopOnly(message: string): Promise<never> {
  return Promise.reject(new Error(message));
}

/**
 * The stored document and the revision it has in the file: what a save names as the document its
 * change started from. Outside the desktop shell there is no revision.
 */
export interface StoredDocument {
  config: AppConfig;
  revision: string | null;
}

export async function loadConfig(): Promise<StoredDocument> {
  if (!isDesktopApp()) return { config: readWebConfig(), revision: null };
  return invoke<StoredDocument>("load_config_with_revision");
}

/**
 * Saves the page's document and answers the document as written. Inside the desktop shell the
 * native side merges it into the file against `revision` (the revision of the document the change
 * was built from, never null there once a load has succeeded), so what others saved since stays.
 */
export async function saveConfig(config: AppConfig, revision: string | null): Promise<StoredDocument> {
  if (!isDesktopApp()) {
    writeWebConfig(config);
    return { config, revision: null };
  }
  return invoke<StoredDocument>("save_config", { config, revision });
}

/**
 * Saves the document only while the stored file is still at `revision`; false when it changed
 * since. Only agents' changes carry a revision, and they reach only the desktop window.
 */
export async function saveConfigIfUnchanged(config: AppConfig, revision: string): Promise<boolean> {
  if (!isDesktopApp()) return desktopOnly("撤销智能体的修改需要在桌面应用中使用");
  const { saved } = await invoke<{ saved: boolean }>("save_config_if_unchanged", { config, revision });
  return saved;
}

/** Stamps the card as opened now in the stored file (that field alone); answers the stamp. */
export async function markProjectOpened(projectId: string): Promise<number> {
  if (!isDesktopApp()) return desktopOnly("记录最近使用需要在桌面应用中使用");
  const { lastOpenedAt } = await invoke<{ lastOpenedAt: number }>("mark_project_opened", { projectId });
  return lastOpenedAt;
}

export async function exportConfig(targetPath: string): Promise<void> {
  if (!isDesktopApp()) return desktopOnly("导出配置需要在桌面应用中使用");
  await invoke("export_config", { targetPath });
}

export async function importConfig(sourcePath: string): Promise<void> {
  if (!isDesktopApp()) return desktopOnly("导入配置需要在桌面应用中使用");
  await invoke("import_config", { sourcePath });
}

export async function openFolderInEditor(command: string, args: string[], path: string): Promise<void> {
  if (!isDesktopApp()) return desktopOnly("打开编辑器需要在桌面应用中使用");
  await invoke("open_in_editor", { command, args, path });
}

export async function runInTerminal(terminal: TerminalConfig, dir: string, command: string): Promise<void> {
  if (!isDesktopApp()) return desktopOnly("启动项目需要在桌面应用中使用");
  await invoke("run_in_terminal", { terminal, dir, command });
}

export async function filterDirs(paths: string[]): Promise<FolderEntry[]> {
  if (!isDesktopApp()) return [];
  return invoke<FolderEntry[]>("filter_dirs", { paths });
}

/** The Git repositories under a folder; progress comes as events under `scanId`. */
export async function discoverProjects(folder: string, scanId: string): Promise<Discovery> {
  if (!isDesktopApp()) return desktopOnly("查找项目需要在桌面应用中使用");
  return invoke<Discovery>("discover_projects", { folder, scanId });
}

export async function cancelDiscovery(scanId: string): Promise<void> {
  if (!isDesktopApp()) return;
  await invoke("cancel_discovery", { scanId });
}

/** The Git states of those folders that are repositories; none outside the desktop shell. */
export async function repositoryStates(paths: string[]): Promise<RepositoryStates> {
  if (!isDesktopApp()) return {};
  const { states } = await invoke<{ states: RepositoryStates }>("repository_states", { paths });
  return states;
}

/**
 * The states the desktop shell kept from its last read, for those folders it has: answered at
 * once, from no repository; none outside the desktop shell.
 */
export async function cachedRepositoryStates(paths: string[]): Promise<RepositoryStates> {
  if (!isDesktopApp()) return {};
  const { states } = await invoke<{ states: RepositoryStates }>("cached_repository_states", { paths });
  return states;
}

export async function listInstalledFontFamilies(): Promise<FontFamily[]> {
  if (!isDesktopApp()) return [];
  return invoke<FontFamily[]>("list_installed_font_families");
}

export async function getMcpStatus(): Promise<McpStatus> {
  if (!isDesktopApp()) return browserMcpStatus();
  return invoke<McpStatus>("get_mcp_status");
}

/** The agent-client configuration that starts `velto mcp`, naming the program as agents can find it. */
export async function getMcpStdioConfig(): Promise<unknown> {
  if (!isDesktopApp()) return structuredClone(mcpProgramClientConfig);
  return invoke<unknown>("get_mcp_stdio_config");
}

export async function getAppVersion(): Promise<string> {
  if (!isDesktopApp()) return appVersionFallback;
  try {
    return await appVersion();
  } catch {
    return appVersionFallback;
  }
}
