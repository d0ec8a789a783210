// WebKitGTK's transport: one message channel whose promise settles with the reply's JSON text.
// Injected into the top frame only. The native side delivers events and drops by calling
// `window.__VELTO_DELIVER__(kind, name, payload)`.
const channel = window.webkit.messageHandlers.velto;
const deliver = installShell((message) =>
  channel.postMessage(JSON.stringify(message)).then(
    (reply) => (typeof reply === "string" ? JSON.parse(reply) : null),
    (error) => {
      throw error instanceof Error ? error.message : String(error);
    },
  ),
);
if (deliver) Object.defineProperty(window, "__VELTO_DELIVER__", { value: deliver });
