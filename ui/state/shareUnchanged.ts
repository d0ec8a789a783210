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

/**
 * Elements with an `id` find their previous version by id, so an insertion shifts nothing; the
 * lookup table is built only once an element is not where it was.
 */
function shareArray(previous: readonly unknown[], next: readonly unknown[]): readonly unknown[] {
  let byId: Map<string, unknown> | null = null;
  const counterpart = (element: unknown, index: number): unknown => {
    const id = idOf(element);
    if (id === undefined) return previous[index];
    if (idOf(previous[index]) === id) return previous[index];
    if (!byId) {
      byId = new Map();
      for (const entry of previous) {
        const entryId = idOf(entry);
        if (entryId !== undefined && !byId.has(entryId)) byId.set(entryId, entry);
      }
    }
    return byId.get(id);
  };
  let shared: unknown[] | null = previous.length === next.length ? null : [];
  for (let index = 0; index < next.length; index += 1) {
    const value = shareUnchanged(counterpart(next[index], index), next[index]);
    if (shared === null) {
      if (value === previous[index]) continue;
      shared = previous.slice(0, index);
    }
    shared.push(value);
  }
  return shared ?? previous;
}

// Builds a new object only from the first key that differs; an equal object allocates nothing.
function shareObject(previous: Plain, next: Plain): Plain {
  const keys = Object.keys(next);
  let shared: Plain | null = keys.length === Object.keys(previous).length ? null : {};
  for (let index = 0; index < keys.length; index += 1) {
    const key = keys[index]!;
    const value = shareUnchanged(previous[key], next[key]);
    if (shared === null) {
      if (value === previous[key] && (value !== undefined || Object.hasOwn(previous, key))) continue;
      shared = {};
      for (const earlier of keys.slice(0, index)) shared[earlier] = previous[earlier];
    }
    shared[key] = value;
  }
  return shared ?? previous;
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
