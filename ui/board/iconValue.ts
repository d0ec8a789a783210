// Icon names as documents store them: the icon set's PascalCase names in kebab form. Worked out
// when the interface is built, so a start does not convert two thousand names. The icon picker
// reads the labels back from the names (capitalisedLabel).

// A run of capitals is split before its last capital when a lower-case letter follows
// (AArrowDown -> a-arrow-down); a capital after a lower-case letter or digit starts a word.
function splitWords(pascalName: string): string[] {
  return pascalName
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .split(" ");
}

export function iconValue(pascalName: string): string {
  return splitWords(pascalName).join("-").toLowerCase();
}

/** The name as shown: the same words with blanks between them, case kept (Folder Open). */
export function iconLabel(pascalName: string): string {
  return splitWords(pascalName).join(" ");
}

/**
 * A label read back from a stored name by capitalising each word. It misses capitals inside a
 * word (ArrowDownAZ gives arrow-down-az), so the build lists the labels where the two differ.
 */
export function capitalisedLabel(value: string): string {
  return value
    .split("-")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}
