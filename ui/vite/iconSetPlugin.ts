import type { Plugin } from "vite";

// The icon set as compact data: each icon's drawing kept as JSON text and parsed only when the
// icon is first drawn. Loading the library's 2,000-odd icon modules instead costs the web view
// some 16 MB for components and arrays that a board shows a few dozen of.

const moduleId = "virtual:velto-icon-set";
const resolvedId = `\0${moduleId}`;

interface IconModule {
  default: unknown;
  __iconData: unknown;
}

function byCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Pairs every icon of the set with its drawing, in the code-unit order of the names. */
export async function packedIconSet(): Promise<{ names: string[]; data: string[] }> {
  // The ES module build, whose icons are the very components the per-icon modules export (Node
  // would otherwise pick the CommonJS build).
  const esmBuild: string = "lucide-react/dist/esm/lucide-react.mjs";
  const { icons } = (await import(esmBuild)) as {
    icons: Record<string, unknown>;
  };
  const loaders = (await import("lucide-react/dynamicIconImports")).default as unknown as Record<
    string,
    () => Promise<IconModule>
  >;
  const dataByComponent = new Map<unknown, unknown>();
  for (const load of Object.values(loaders)) {
    const module = await load();
    dataByComponent.set(module.default, module.__iconData);
  }
  const names = Object.keys(icons).sort(byCodeUnits);
  const data = names.map((name) => {
    const iconData = dataByComponent.get(icons[name]);
    if (iconData === undefined) throw new Error(`the icon set has no drawing for ${name}`);
    return JSON.stringify(iconData);
  });
  return { names, data };
}

export function iconSetPlugin(): Plugin {
  return {
    name: "velto-icon-set",
    resolveId: (id) => (id === moduleId ? resolvedId : undefined),
    async load(id) {
      if (id !== resolvedId) return undefined;
      const { names, data } = await packedIconSet();
      return `export const iconNames = ${JSON.stringify(names)};\nexport const iconData = ${JSON.stringify(data)};\n`;
    },
  };
}
