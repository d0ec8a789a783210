declare module "virtual:velto-icon-set" {
  /** The icon set's PascalCase names in code-unit order. */
  export const iconNames: readonly string[];
  /** Each icon's drawing as JSON text, in the order of the names. */
  export const iconData: readonly string[];
}
