import { Icon, icons } from "lucide-react";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { iconValues, loadDrawing, loadedDrawing } from "./iconSet";
import { iconValue } from "./projectIcons";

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

  it("draws every icon exactly as the library does", async () => {
    const props = { className: "size-5", strokeWidth: 2 };
    for (const [index, name] of libraryNames.entries()) {
      const drawing = await loadDrawing(index);
      const expected = renderToStaticMarkup(createElement(icons[name as keyof typeof icons], props));
      expect(renderToStaticMarkup(createElement(Icon, { ...props, icon: drawing })), name).toBe(expected);
    }
  });
});
