import { describe, expect, it } from "vitest";
import {
  exportConfig,
  filterDirs,
  getAppVersion,
  getMcpStatus,
  getMcpStdioConfig,
  importConfig,
  listInstalledFontFamilies,
  openFolderInEditor,
  runInTerminal,
  saveConfigIfUnchanged,
} from "./commands";
import { defaultConfig } from "./defaults";
import { errorText } from "./errors";
import { readWebConfig, webConfigKey, writeWebConfig } from "./webStorage";

// These tests run without a page, so there is no desktop shell: every command takes its
// browser path.

describe("command client outside the desktop shell", () => {
  it.each([
    ["exportConfig", () => exportConfig("/tmp/out.json"), "导出配置需要在桌面应用中使用"],
    ["importConfig", () => importConfig("/tmp/in.json"), "导入配置需要在桌面应用中使用"],
    ["openFolderInEditor", () => openFolderInEditor("code", ["{path}"], "/work"), "打开编辑器需要在桌面应用中使用"],
    ["runInTerminal", () => runInTerminal({ kind: "system", command: "" }, "/work", "make"), "启动项目需要在桌面应用中使用"],
    ["saveConfigIfUnchanged", () => saveConfigIfUnchanged(defaultConfig(), "r1"), "撤销智能体的修改需要在桌面应用中使用"],
  ])("%s fails with its desktop-only message", async (_name, call, message) => {
    const failure = await call().then(
      () => undefined,
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(Error);
    expect(errorText(failure)).toBe(`Error: ${message}`);
  });

  it("answers the queries with empty or fixed values", async () => {
    await expect(filterDirs(["/tmp"])).resolves.toEqual([]);
    await expect(listInstalledFontFamilies()).resolves.toEqual([]);
    await expect(getAppVersion()).resolves.toBe("1.0.1");
    await expect(getMcpStatus()).resolves.toEqual({
      name: "VELTO MCP",
      available: false,
      address: "localhost:52501",
      url: "http://127.0.0.1:52501/mcp",
      configJson: { mcpServers: { velto: { type: "streamable-http", url: "http://127.0.0.1:52501/mcp" } } },
      error: "Desktop app only",
    });
    await expect(getMcpStdioConfig()).resolves.toEqual({ mcpServers: { velto: { command: "velto", args: ["mcp"] } } });
  });
});

class MemoryStorage implements Storage {
  private readonly items = new Map<string, string>();
  constructor(private readonly refuses = false) {}
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.refuses) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(key, value);
  }
}

describe("page storage", () => {
  function storageWith(text: string): Storage {
    const storage = new MemoryStorage();
    storage.setItem(webConfigKey, text);
    return storage;
  }

  it.each([
    ["nothing stored", new MemoryStorage()],
    ["text that is not JSON", storageWith("{not json")],
    ["JSON that is not an object", storageWith("[1, 2]")],
    ["null", storageWith("null")],
  ])("gives the default document for %s", (_name, storage) => {
    expect(readWebConfig(storage)).toEqual(defaultConfig());
  });

  it("lays the stored keys over the default document and keeps unknown ones", () => {
    const stored = { projects: [{ id: "p" }], custom: 1 };
    expect(readWebConfig(storageWith(JSON.stringify(stored)))).toEqual({ ...defaultConfig(), ...stored });
  });

  it("writes the whole document and reports a refusal as an error", () => {
    const storage = new MemoryStorage();
    writeWebConfig(defaultConfig(), storage);
    expect(JSON.parse(storage.getItem(webConfigKey)!)).toEqual(defaultConfig());
    expect(() => writeWebConfig(defaultConfig(), new MemoryStorage(true))).toThrow(/quota/);
  });
});
