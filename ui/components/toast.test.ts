import { beforeEach, describe, expect, it, vi } from "vitest";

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
});
