// Documents arrive whole (every save, every reload after an agent's change), yet most of a new
// document usually equals the one on screen. Handing the unchanged parts over by identity lets
// memoised screens (a card per project) skip them instead of rendering thousands afresh.

type Plain = Record<string, unknown>;

function isPlainObject(value: unknown): value is Plain {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

function idOf(value: unknown): string | undefined {
  return isPlainObject(value) && typeof value.id === "string" ? value.id : undefined;
}

/** Elements with an `id` find their previous version by id, so an insertion shifts nothing. */
function shareArray(previous: readonly unknown[], next: readonly unknown[]): readonly unknown[] {
  const byId = new Map<string, unknown>();
  for (const element of previous) {
    const id = idOf(element);
    if (id !== undefined && !byId.has(id)) byId.set(id, element);
  }
  let same = previous.length === next.length;
  const shared = next.map((element, index) => {
    const id = idOf(element);
    const counterpart = id !== undefined ? byId.get(id) : previous[index];
    const result = shareUnchanged(counterpart, element);
    if (result !== previous[index]) same = false;
    return result;
  });
  return same ? previous : shared;
}

function shareObject(previous: Plain, next: Plain): Plain {
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(previous).length;
  const shared: Plain = {};
  for (const key of keys) {
    const value = shareUnchanged(previous[key], next[key]);
    if (value !== previous[key] || !Object.hasOwn(previous, key)) same = false;
    shared[key] = value;
  }
  return same ? previous : shared;
}

/**
 * `next`, with every part that equals the matching part of `previous` (plain JSON data) replaced
 * by that part: the whole of `previous` when nothing changed, otherwise new containers only
 * along the paths to what did change.
 */
export function shareUnchanged<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next)) return next;
  if (Array.isArray(previous) && Array.isArray(next)) return shareArray(previous, next) as T;
  if (isPlainObject(previous) && isPlainObject(next)) return shareObject(previous, next) as T;
  return next;
}
