// Test data: documents as page storage may hold them, for the property tests of normalisation and
// the browser test that draws the board from them.
import fc from "fast-check";

// Near-valid documents: a random JSON value almost never has a project in it, so these keep the
// document's shape and spoil some members (wrong kinds, null, missing keys) at every level.
const anyJson = fc.jsonValue({ maxDepth: 2 });
const mostly = <T>(valid: fc.Arbitrary<T>) =>
  fc.oneof({ weight: 8, arbitrary: valid as fc.Arbitrary<unknown> }, { weight: 1, arbitrary: anyJson });
// A member left undefined is missing once the document has been through its JSON text.
const someOf = (shape: Record<string, fc.Arbitrary<unknown>>) =>
  fc.record(
    Object.fromEntries(Object.entries(shape).map(([key, value]) => [key, fc.option(mostly(value), { nil: undefined, freq: 8 })])),
  );
const list = (entry: fc.Arbitrary<unknown>) => mostly(fc.array(mostly(entry), { maxLength: 4 }));

// Few ids, so that references often name a record that exists.
const id = fc.constantFrom("a", "b", "category-1", "system", "cmd", "code");
const text = fc.string({ maxLength: 6 });
const preset = someOf({ id, name: text, command: text });
const project = someOf({
  id,
  title: text,
  description: text,
  path: text,
  url: text,
  icon: fc.option(text),
  iconColor: fc.option(text),
  editorId: fc.option(id),
  categoryId: fc.option(id),
  presets: list(preset),
  defaultPresetId: fc.option(id),
  lastOpenedAt: fc.option(fc.integer({ min: 0 })),
});
export const nearValidDocument = someOf({
  projects: list(project),
  categories: list(someOf({ id, name: text })),
  editors: list(someOf({ id, name: text, command: fc.constantFrom("code", " Code ", "zed", "hx"), args: fc.array(text) })),
  defaultEditorId: fc.option(id),
  terminals: list(someOf({ id, name: text, kind: fc.constantFrom("system", "custom", "cmd"), command: text })),
  defaultTerminalId: fc.option(id),
  terminal: someOf({ kind: fc.constantFrom("system", "custom"), command: text }),
  appearance: someOf({
    themeColor: fc.constantFrom("blue", "slate", "#12AB34"),
    interfaceFont: fc.constantFrom("geist", "system", "Noto Sans"),
    colorMode: fc.constantFrom("light", "dark"),
    language: fc.constantFrom("zh-CN", "en-US"),
    projectOrder: fc.constantFrom("manual", "recent", 1),
  }),
});

// What page storage can hold: the text of a JSON value, read back.
export const storedDocument = fc
  .oneof({ weight: 1, arbitrary: fc.jsonValue() }, { weight: 3, arbitrary: nearValidDocument })
  .map((value) => JSON.parse(JSON.stringify(value)) as unknown);
