import { describe, expect, it } from "vitest";
import { enUS, zhCN, type TranslationKey } from "./tables";
import { categoryDisplayName, themeColorLabel, translate } from "./translate";

describe("translation tables", () => {
  it("give every key a text in both languages", () => {
    expect(Object.keys(enUS).sort()).toEqual(Object.keys(zhCN).sort());
    for (const table of [zhCN, enUS]) {
      for (const [key, text] of Object.entries(table)) expect(text, key).not.toBe("");
    }
  });
});

describe("translate", () => {
  it.each([
    ["zh-CN", "importedProjects", { count: 3 }, "已导入 3 个项目"],
    ["en-US", "importedProjects", { count: 3 }, "Imported 3 projects"],
    ["en-US", "saveFailed", { error: "No space left on device (os error 28)" }, "Save failed: No space left on device (os error 28)"],
    ["zh-CN", "saveFailed", { error: "x" }, "保存失败: x"],
    // Only "en-US" selects English.
    ["en", "configSaved", undefined, "配置已保存"],
    [undefined, "configSaved", undefined, "配置已保存"],
    // A placeholder without a parameter stays; a parameter without a placeholder is ignored.
    ["en-US", "launched", { count: 2 }, "Launched: {name}"],
    // Replacement texts are taken literally.
    ["en-US", "openFailed", { error: "$& and $1" }, "Open failed: $& and $1"],
  ] as const)("%s %s %j gives %j", (language, key, params, expected) => {
    expect(translate(language, key, params)).toBe(expected);
  });

  it("replaces a placeholder everywhere it occurs", () => {
    expect(translate("en-US", "launched", { name: "{name} & {name}" })).toBe("Launched: {name} & {name}");
    // Parameters apply in the order given, so an earlier value may feed a later placeholder.
    expect(translate("en-US", "launched", { name: "{count}", count: 4 })).toBe("Launched: 4");
  });

  it("shows an unknown key as itself", () => {
    expect(translate("en-US", "noSuchKey" as TranslationKey)).toBe("noSuchKey");
  });
});

describe("names of built-in things", () => {
  it.each([
    ["en-US", { id: "category-1", name: "分类 1" }, "Category 1"],
    ["zh-CN", { id: "category-1", name: "分类 1" }, "分类 1"],
    ["en-US", { id: "category-2", name: "分类 2" }, "Category 2"],
    ["en-US", { id: "category-1", name: "Work" }, "Work"],
    ["zh-CN", { id: "category-1", name: "Work" }, "Work"],
    ["en-US", { id: "category-9", name: "分类 1" }, "分类 1"],
    ["en-US", { id: "category-2", name: "分类 1" }, "分类 1"],
  ])("%s shows %j as %s", (language, category, expected) => {
    expect(categoryDisplayName(language, category)).toBe(expected);
  });

  it.each([
    ["en-US", "blue", "Blue"],
    ["zh-CN", "blue", "蓝色"],
    ["en-US", "#123456", "fallback"],
    ["en-US", "emerald", "fallback"],
  ])("themeColorLabel(%s, %s) is %s", (language, value, expected) => {
    expect(themeColorLabel(language, value, "fallback")).toBe(expected);
  });
});
