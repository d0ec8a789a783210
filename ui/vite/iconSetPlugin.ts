import type { Plugin } from "vite";
import { capitalisedLabel, iconLabel, iconValue } from "../board/iconValue.ts";

// The icon set as compact data: the stored names of all icons in one chunk, and the drawings as
// JSON text in small chunks of their own that load when one of their icons is first drawn. A
// board draws a few dozen of the 2,000-odd icons, so neither the whole set loaded at once nor the
// library's own per-icon modules are worth their memory in the web view (figures in README.md).
// The labels the icon picker cannot read back from the stored names are a module of their own,
// which only the picker imports.

const setId = "virtual:velto-icon-set";
const groupIdPrefix = "virtual:velto-icon-drawings/icons-";
const labelsId = "virtual:velto-icon-labels";
/** Icons per drawing chunk: few enough that drawing one icon fetches little text. */
const drawingGroupSize = 32;

interface IconModule {
  default: unknown;
  /** The icon's drawing: its name, size and shapes. */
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

/** The drawings of one group, one JSON text per line (JSON text holds no raw line break). */
function drawingGroupText(data: readonly string[], group: number): string {
  return data.slice(group * drawingGroupSize, (group + 1) * drawingGroupSize).join("\n");
}

export function iconSetPlugin(): Plugin {
  let packed: Promise<{ names: string[]; data: string[] }> | undefined;
  const iconSet = () => (packed ??= packedIconSet());
  return {
    name: "velto-icon-set",
    resolveId: (id) => (id === setId || id === labelsId || id.startsWith(groupIdPrefix) ? `\0${id}` : undefined),
    async load(id) {
      if (id === `\0${setId}`) {
        const { names } = await iconSet();
        const groups = Math.ceil(names.length / drawingGroupSize);
        const loaders = Array.from({ length: groups }, (_, group) => `() => import(${JSON.stringify(groupIdPrefix + group)})`);
        return [
          `export const iconValues = ${JSON.stringify(names.map(iconValue))};`,
          `export const drawingGroupSize = ${drawingGroupSize};`,
          `export const drawingGroups = [${loaders.join(", ")}];`,
        ].join("\n");
      }
      if (id === `\0${labelsId}`) {
        const { names } = await iconSet();
        const unlike = names.filter((name) => iconLabel(name) !== capitalisedLabel(iconValue(name)));
        const labels = Object.fromEntries(unlike.map((name) => [iconValue(name), iconLabel(name)]));
        return `export const uncapitalisedLabels = ${JSON.stringify(labels)};`;
      }
      if (id.startsWith(`\0${groupIdPrefix}`)) {
        const group = Number(id.slice(groupIdPrefix.length + 1));
        const { data } = await iconSet();
        return `export default ${JSON.stringify(drawingGroupText(data, group))};`;
      }
      return undefined;
    },
  };
}
