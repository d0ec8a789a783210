// The page-facing half of the window's bridge, the same on every platform: defines
// `window.__VELTO__` (the desktop marker and everything the page asks of the native side, see
// ui/shell/contract.ts) over a transport's `call`, which sends one message object and settles
// with the reply's value, or rejects with its error text. Returns the function that hands the
// native side's events and drops to the page's handlers, or null when the page already has a
// bridge. The build places a transport after this text and wraps both in one function.
const installShell = (call) => {
  if (window.__VELTO__) return null;
  const nothing = () => undefined;
  const eventHandlers = new Map();
  const dropHandlers = new Set();
  // A request the window makes as it starts (open the palette) comes before the interface has
  // mounted and listens: the latest one waits for the first listener instead of being lost.
  const heldUntilListened = new Set(["velto-open-palette"]);
  const held = new Map();
  const subscribe = (set, handler) => {
    set.add(handler);
    return () => void set.delete(handler);
  };
  const shell = {
    invoke: (command, args) => call({ op: "invoke", command, args: args ?? {} }),
    listen(event, handler) {
      if (!eventHandlers.has(event)) eventHandlers.set(event, new Set());
      const unlisten = subscribe(eventHandlers.get(event), handler);
      if (held.has(event)) {
        const payload = held.get(event);
        held.delete(event);
        queueMicrotask(() => deliver("event", event, payload));
      }
      return unlisten;
    },
    getVersion: () => call({ op: "version" }),
    setWindowBackgroundColor: (color) => call({ op: "windowBackground", color }).then(nothing),
    setWebviewBackgroundColor: (color) => call({ op: "webviewBackground", color }).then(nothing),
    openDialog: (options) => call({ op: "openDialog", options: options ?? {} }),
    saveDialog: (options) => call({ op: "saveDialog", options: options ?? {} }),
    openUrl: (url) => call({ op: "openUrl", url }).then(nothing),
    revealItemInDir: (path) => call({ op: "reveal", path }).then(nothing),
    onFileDrop: (handler) => subscribe(dropHandlers, handler),
  };
  const deliver = (kind, name, payload) => {
    const handlers = kind === "drop" ? dropHandlers : eventHandlers.get(name);
    if (kind === "event" && heldUntilListened.has(name) && !handlers?.size) {
      held.set(name, payload);
      return;
    }
    for (const handler of [...(handlers ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__VELTO__", { value: Object.freeze(shell) });
  return deliver;
};
