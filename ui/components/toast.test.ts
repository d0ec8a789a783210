import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ToastOptions } from "./toast";

// The module holds the page's one toast queue, so every case starts from a fresh copy.
let toasts: typeof import("./toast");
beforeEach(async () => {
  vi.resetModules();
  toasts = await import("./toast");
});

describe("toast", () => {
  it("keeps what is said before a toaster listens, in order, and asks for a toaster once", () => {
    const asked = vi.fn();
    toasts.onToasterWanted(asked);
    expect(toasts.toasterWanted()).toBe(false);

    toasts.toast.error("first");
    toasts.toast.success("second");
    expect(asked).toHaveBeenCalledTimes(1);
    expect(toasts.toasterWanted()).toBe(true);

    const shown: string[] = [];
    toasts.toasterListening((kind, text) => shown.push(`${kind}: ${text}`));
    toasts.toast.info("third");
    expect(shown).toEqual(["error: first", "success: second", "info: third"]);
  });

  it("holds toasts again while no toaster listens", () => {
    const first: string[] = [];
    const stop = toasts.toasterListening((_, text) => first.push(text));
    toasts.toast.info("heard");
    stop();
    toasts.toast.info("waiting");
    expect(first).toEqual(["heard"]);

    const second: string[] = [];
    toasts.toasterListening((_, text) => second.push(text));
    expect(second).toEqual(["waiting"]);
  });

  it("replaces a waiting toast of the same id in its place", () => {
    toasts.toast.info("agent 1", { id: "agent" });
    toasts.toast.info("saved");
    toasts.toast.info("agent 2", { id: "agent" });

    const shown: { text: string; id?: string }[] = [];
    toasts.toasterListening((_, text, { id }) => shown.push({ text, id }));
    expect(shown).toEqual([{ text: "agent 2", id: "agent" }, { text: "saved", id: undefined }]);
  });

  it("hands the options to the listening toaster", () => {
    const shown: ToastOptions[] = [];
    toasts.toasterListening((_kind, _text, options) => shown.push(options));
    const action = { label: "Undo", onPress: vi.fn() };
    toasts.toast.info("changed", { id: "agent", duration: 10_000, action });
    expect(shown).toEqual([{ id: "agent", duration: 10_000, action }]);
  });
});
