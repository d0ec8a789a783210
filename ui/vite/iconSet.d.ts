declare module "virtual:velto-icon-set" {
  /** The icon set's PascalCase names in code-unit order. */
  export const iconNames: readonly string[];
  /** Icons per drawing group: icon i is line i % size of group floor(i / size). */
  export const drawingGroupSize: number;
  /** Loads each group of drawings: one JSON text per line, in the order of the names. */
  export const drawingGroups: readonly (() => Promise<{ default: string }>)[];
}
