// WebView2's transport. Its messages carry no replies, so each request has an id and the
// native side posts back `{id, result}` or `{id, error}`; events arrive on the same channel as
// `{kind, name, payload}`, in order with the replies. The ids begin with a key of this document,
// so a reply the native side sent to the document before a reload can never settle a request of
// the next one. WebView2 runs this script in every frame; only the top one gets a bridge.
if (window !== window.top) return;
const webview = window.chrome && window.chrome.webview;
if (!webview) return;
const documentKey = crypto.randomUUID();
const pending = new Map();
let lastRequest = 0;
const deliver = installShell(
  (message) =>
    new Promise((resolve, reject) => {
      const id = `${documentKey}:${++lastRequest}`;
      pending.set(id, { resolve, reject });
      webview.postMessage(JSON.stringify({ id, ...message }));
    }),
);
if (!deliver) return;
webview.addEventListener("message", (event) => {
  const message = event.data;
  if (message === null || typeof message !== "object") return;
  if (typeof message.kind === "string") {
    deliver(message.kind, message.name, message.payload);
    return;
  }
  const request = pending.get(message.id);
  if (!request) return;
  pending.delete(message.id);
  if (typeof message.error === "string") request.reject(message.error);
  else request.resolve(message.result ?? null);
});

// Drags from outside the page: the page sees them, the native side only gets the dropped
// files' absolute paths. A counter tells leaving the window from crossing element boundaries;
// board drags use pointer events and never carry files.
const carriesFiles = (event) => Boolean(event.dataTransfer) && [...event.dataTransfer.types].includes("Files");
const position = (event) => ({ x: event.clientX, y: event.clientY });
let dragDepth = 0;
document.addEventListener(
  "dragenter",
  (event) => {
    if (!carriesFiles(event)) return;
    dragDepth += 1;
    if (dragDepth === 1) deliver("drop", null, { type: "enter", paths: [], position: position(event) });
  },
  true,
);
document.addEventListener(
  "dragover",
  (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    deliver("drop", null, { type: "over", position: position(event) });
  },
  true,
);
document.addEventListener(
  "dragleave",
  (event) => {
    if (!carriesFiles(event) || dragDepth === 0) return;
    dragDepth -= 1;
    if (dragDepth === 0) deliver("drop", null, { type: "leave" });
  },
  true,
);
document.addEventListener(
  "drop",
  (event) => {
    if (!carriesFiles(event)) return;
    // The engine must never open a dropped file in place of the interface.
    event.preventDefault();
    dragDepth = 0;
    webview.postMessageWithAdditionalObjects(
      JSON.stringify({ op: "drop", position: position(event) }),
      event.dataTransfer.files,
    );
  },
  true,
);
