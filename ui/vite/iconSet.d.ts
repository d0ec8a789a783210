declare module "virtual:velto-icon-set" {
  /** The stored names of the icon set's icons, in the code-unit order of their PascalCase names. */
  export const iconValues: readonly string[];
  /** Icons per drawing group: icon i is line i % size of group floor(i / size). */
  export const drawingGroupSize: number;
  /** Loads each group of drawings: one JSON text per line, in the order of the names. */
  export const drawingGroups: readonly (() => Promise<{ default: string }>)[];
}

declare module "virtual:velto-icon-labels" {
  /** The labels that capitalising each word of the stored name does not give, by stored name. */
  export const uncapitalisedLabels: Readonly<Record<string, string>>;
}
