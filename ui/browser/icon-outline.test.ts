import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { outlineIcon, type IconNode } from "../vite/iconOutline";
import { launchChromium } from "./support/browser";

// Every icon the interface draws is the library's shapes joined into one outline. Drawn by the
// browser, the outline must cover what the shapes cover: an edge pixel may differ a little
// where two shapes overlap, a wrong shape differs by whole pixels.
const pixels = 48;
const clearDifference = 128;

function svgText(node: IconNode): string {
  const shapes = node
    .map(([tag, attributes]) => {
      const written = Object.entries(attributes)
        .filter(([name]) => name !== "key")
        .map(([name, value]) => `${name}="${String(value)}"`)
        .join(" ");
      return `<${tag} ${written}/>`;
    })
    .join("");
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${pixels}" height="${pixels}" viewBox="0 0 24 24" fill="none" ` +
    `stroke="black" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`
  );
}

async function libraryIcons(): Promise<{ name: string; node: IconNode }[]> {
  const loaders = (await import("lucide-react/dynamicIconImports")).default as unknown as Record<
    string,
    () => Promise<{ __iconData: { node: IconNode } }>
  >;
  const icons = [];
  for (const [name, load] of Object.entries(loaders)) icons.push({ name, node: (await load()).__iconData.node });
  return icons;
}

describe("icon outlines", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser.close();
  });

  it("cover what the library's shapes cover, for every icon of the set", async () => {
    const pairs = (await libraryIcons())
      .filter(({ node }) => outlineIcon(node) !== node)
      .map(({ name, node }) => ({ name, shapes: svgText(node), outline: svgText(outlineIcon(node)) }));
    expect(pairs.length).toBeGreaterThan(500);

    const page = await browser.newPage();
    const differing = await page.evaluate(
      async ({ pairs, pixels, clearDifference }) => {
        const canvas = new OffscreenCanvas(pixels, pixels);
        const context = canvas.getContext("2d", { willReadFrequently: true })!;
        const alphaOf = async (svg: string) => {
          const image = new Image();
          image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
          await image.decode();
          context.clearRect(0, 0, pixels, pixels);
          context.drawImage(image, 0, 0);
          const data = context.getImageData(0, 0, pixels, pixels).data;
          return Array.from({ length: pixels * pixels }, (_, index) => data[index * 4 + 3]!);
        };
        const found: string[] = [];
        for (const { name, shapes, outline } of pairs) {
          const [expected, drawn] = [await alphaOf(shapes), await alphaOf(outline)];
          const clear = expected.filter((alpha, index) => Math.abs(alpha - drawn[index]!) >= clearDifference).length;
          if (clear > 0) found.push(`${name}: ${clear} pixels`);
        }
        return found;
      },
      { pairs, pixels, clearDifference },
    );
    expect(differing).toEqual([]);
  });
});
