import { uncapitalisedLabels } from "virtual:velto-icon-labels";
import { capitalisedLabel } from "../board/iconValue";

/** The icon's name as shown, given its stored name: Folder Open for folder-open. */
export function labelOfValue(value: string): string {
  return Object.hasOwn(uncapitalisedLabels, value) ? uncapitalisedLabels[value]! : capitalisedLabel(value);
}

// Worked out once per icon list, so a keystroke only compares texts.
const lowerLabels = new WeakMap<readonly string[], readonly string[]>();
const everyIndex = new WeakMap<readonly string[], readonly number[]>();

function lowerLabelsOf(values: readonly string[]): readonly string[] {
  let labels = lowerLabels.get(values);
  if (!labels) {
    labels = values.map((value) => labelOfValue(value).toLowerCase());
    lowerLabels.set(values, labels);
  }
  return labels;
}

function everyIndexOf(values: readonly string[]): readonly number[] {
  let indices = everyIndex.get(values);
  if (!indices) {
    indices = values.map((_, index) => index);
    everyIndex.set(values, indices);
  }
  return indices;
}

/**
 * The places in `values` of the icons the filter text finds, in list order: those whose
 * lower-cased label or whose stored name contains the trimmed, lower-cased text; all of them
 * when that is empty.
 */
export function filterIcons(values: readonly string[], filter: string): readonly number[] {
  const needle = filter.trim().toLowerCase();
  if (needle === "") return everyIndexOf(values);
  const labels = lowerLabelsOf(values);
  const found: number[] = [];
  for (let index = 0; index < values.length; index += 1) {
    if (labels[index]!.includes(needle) || values[index]!.includes(needle)) found.push(index);
  }
  return found;
}
