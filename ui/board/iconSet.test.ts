import { Icon, icons, type LucideIconData } from "lucide-react";
import dynamicIconImports from "lucide-react/dynamicIconImports";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { iconValues, loadDrawing, loadedDrawing } from "./iconSet";
import { iconValue } from "./iconValue";

/** The library's own drawing of each icon, by the name the set lists it under. */
async function libraryDrawings(): Promise<Map<string, LucideIconData>> {
  // The ES module build, whose icons are the components its per-icon modules export.
  const esmBuild: string = "lucide-react/dist/esm/lucide-react.mjs";
  const { icons: esmIcons } = (await import(esmBuild)) as { icons: Record<string, unknown> };
  const loaders = dynamicIconImports as unknown as Record<string, () => Promise<{ default: unknown; __iconData: LucideIconData }>>;
  const byComponent = new Map<unknown, LucideIconData>();
  for (const load of Object.values(loaders)) {
    const module = await load();
    byComponent.set(module.default, module.__iconData);
  }
  return new Map(Object.entries(esmIcons).map(([name, component]) => [name, byComponent.get(component)!]));
}

describe("the packed icon set", () => {
  const libraryNames = Object.keys(icons).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

  it("lists the library's icons in the same order under the same names", () => {
    expect(iconValues).toEqual(libraryNames.map(iconValue));
  });

  it("loads a drawing with its group only", async () => {
    const last = iconValues.length - 1;
    expect(loadedDrawing(0)).toBeUndefined();
    await loadDrawing(1);
    expect(loadedDrawing(0)).toBeDefined();
    expect(loadedDrawing(last)).toBeUndefined();
  });

  it("draws every icon as the library's drawing of the same name", async () => {
    const props = { className: "size-5", strokeWidth: 2 };
    const drawings = await libraryDrawings();
    for (const [index, name] of libraryNames.entries()) {
      const expected = renderToStaticMarkup(createElement(Icon, { ...props, icon: drawings.get(name)! }));
      expect(renderToStaticMarkup(createElement(Icon, { ...props, icon: await loadDrawing(index) })), name).toBe(expected);
    }
    // Two thousand icons, each drawn twice: seconds alone, much longer while other builds share
    // the two cores. The limit only stops a hang; it is no speed goal.
  }, 120_000);
});
