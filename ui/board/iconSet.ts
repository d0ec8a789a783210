// The outline icon set, loaded as a chunk of its own after the first render: every icon's value
// in list order, and each drawing from a small chunk that loads when an icon of its group is
// first drawn. A drawing stays JSON text until its icon is drawn.
import type { LucideIconData } from "lucide-react";
import { drawingGroupSize, drawingGroups } from "virtual:velto-icon-set";

/** Every icon's stored name, in the list's order (the code-unit order of the PascalCase names). */
export { iconValues } from "virtual:velto-icon-set";

const groupTexts = new Map<number, readonly string[]>();
const groupLoads = new Map<number, Promise<readonly string[]>>();
const drawings = new Map<number, LucideIconData>();

/** The drawing of the icon at `index`, when its group has arrived. */
export function loadedDrawing(index: number): LucideIconData | undefined {
  const known = drawings.get(index);
  if (known) return known;
  const texts = groupTexts.get(Math.floor(index / drawingGroupSize));
  const text = texts?.[index % drawingGroupSize];
  if (text === undefined) return undefined;
  const drawing = JSON.parse(text) as LucideIconData;
  drawings.set(index, drawing);
  return drawing;
}

function loadGroup(group: number): Promise<readonly string[]> {
  let load = groupLoads.get(group);
  if (!load) {
    const loader = drawingGroups[group];
    if (!loader) return Promise.reject(new Error(`the icon set has no drawing group ${group}`));
    load = loader().then(
      ({ default: text }) => {
        const texts = text.split("\n");
        groupTexts.set(group, texts);
        return texts;
      },
      (error: unknown) => {
        // A failed load may be tried again by the next icon of the group.
        groupLoads.delete(group);
        throw error;
      },
    );
    groupLoads.set(group, load);
  }
  return load;
}

/** The drawing of the icon at `index`, loading its group first when needed. */
export async function loadDrawing(index: number): Promise<LucideIconData> {
  const known = loadedDrawing(index);
  if (known) return known;
  await loadGroup(Math.floor(index / drawingGroupSize));
  const drawing = loadedDrawing(index);
  if (!drawing) throw new Error(`the icon set has no icon ${index}`);
  return drawing;
}
