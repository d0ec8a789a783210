/**
 * A failure as text for the `{error}` of a toast: native commands reject with their error text,
 * which is shown unchanged; errors raised in the page show as "Error: " and their message.
 */
export function errorText(error: unknown): string {
  return typeof error === "string" ? error : String(error);
}
