import { icons } from "lucide-react";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { projectIcons } from "./iconSet";
import { buildProjectIcons, type IconComponent } from "./projectIcons";

describe("the packed icon set", () => {
  const fromLibrary = buildProjectIcons(icons as unknown as Record<string, IconComponent>);

  it("lists the library's icons in the same order under the same names", () => {
    expect(projectIcons.map(({ value, label }) => [value, label])).toEqual(
      fromLibrary.map(({ value, label }) => [value, label]),
    );
  });

  it("draws every icon exactly as the library does", () => {
    const props = { className: "size-5", strokeWidth: 2 };
    projectIcons.forEach((entry, index) => {
      const expected = renderToStaticMarkup(createElement(fromLibrary[index]!.icon, props));
      expect(renderToStaticMarkup(createElement(entry.icon, props)), entry.value).toBe(expected);
    });
  });
});
