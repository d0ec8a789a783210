#pragma once

namespace velto::shell {

// Installed at document start, before any page script: defines `window.__VELTO__` (the desktop
// marker and everything the page asks of the native side, see ui/shell/contract.ts) on top of
// one message channel whose replies settle the promises. Messages and replies are JSON text.
inline constexpr const char* kPageBridgeScript = R"JS((() => {
  if (window.__VELTO__) return;
  const channel = window.webkit.messageHandlers.velto;
  const call = (message) =>
    channel.postMessage(JSON.stringify(message)).then(
      (reply) => (typeof reply === "string" ? JSON.parse(reply) : null),
      (error) => {
        throw error instanceof Error ? error.message : String(error);
      });
  const nothing = () => undefined;
  const eventHandlers = new Map();
  const dropHandlers = new Set();
  const subscribe = (set, handler) => {
    set.add(handler);
    return () => void set.delete(handler);
  };
  const shell = {
    invoke: (command, args) => call({ op: "invoke", command, args: args ?? {} }),
    listen(event, handler) {
      if (!eventHandlers.has(event)) eventHandlers.set(event, new Set());
      return subscribe(eventHandlers.get(event), handler);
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
    for (const handler of [...(handlers ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__VELTO__", { value: Object.freeze(shell) });
  Object.defineProperty(window, "__VELTO_DELIVER__", { value: deliver });
})();)JS";

}  // namespace velto::shell
