export const geistFontStack = "'Geist Variable', sans-serif";
export const systemFontStack =
  '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", sans-serif';

export interface FontChoice {
  value: string;
  label: string;
  stack: string;
}

/** The built-in font choices in display order (the settings show `systemFont` translated). */
export const fontChoices: readonly FontChoice[] = [
  { value: geistFontStack, label: "Geist", stack: geistFontStack },
  { value: systemFontStack, label: "系统字体", stack: systemFontStack },
];

const fallbackFontLabel = "界面字体";

/**
 * The stored interface font as a full stack: the short names the native side and older
 * documents write are expanded, and a blank or missing value means Geist.
 */
export function normalizeFontValue(value: unknown): string {
  if (value === "geist") return geistFontStack;
  if (value === "system") return systemFontStack;
  const trimmed = typeof value === "string" ? value.trim() : "";
  return trimmed === "" ? geistFontStack : trimmed;
}

function labelFromStack(stack: string): string {
  const open = stack.indexOf('"');
  const close = open < 0 ? -1 : stack.indexOf('"', open + 1);
  if (close > open + 1) return stack.slice(open + 1, close);
  const firstFamily = stack.split(",")[0]!.trim();
  return firstFamily === "" ? fallbackFontLabel : firstFamily;
}

export function resolveFont(interfaceFont: unknown): FontChoice {
  const value = normalizeFontValue(interfaceFont);
  const choice = fontChoices.find((candidate) => candidate.value === value);
  return choice ?? { value, label: labelFromStack(value), stack: value };
}

export function fontLabel(interfaceFont: unknown): string {
  return resolveFont(interfaceFont).label;
}

/** The stored value for an installed family: the family quoted, then the system stack. */
export function installedFontValue(family: string): string {
  return `${JSON.stringify(family)}, ${systemFontStack}`;
}
