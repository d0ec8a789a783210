// The page's part of `velto --check-window`, run by the window once the page has loaded. Every
// command goes through the page's own `window.__VELTO__`, as the interface's commands do; each
// step's outcome goes back through `report`, the platform's message channel to the window,
// which prints it. The window sends the event once the page says it listens.
async (report) => {
  const shell = window.__VELTO__;
  if (!shell) {
    report({ step: "page", ok: false, detail: `${location.href} loaded without window.__VELTO__` });
    return;
  }
  report({ step: "page", ok: true, detail: `${location.href} loaded with window.__VELTO__` });
  const step = async (name, run, describe) => {
    try {
      report({ step: name, ok: true, detail: describe(await run()) });
      return true;
    } catch (error) {
      report({ step: name, ok: false, detail: typeof error === "string" ? error : String(error) });
      return false;
    }
  };
  const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
  const loaded = await step(
    "load_config",
    () => shell.invoke("load_config"),
    (config) => `the configuration with ${plural(config.projects.length, "card", "cards")}`,
  );
  if (!loaded) return;
  // The agent server starts on its own thread a moment after the window: its outcome is awaited.
  const settledStatus = async () => {
    for (let attempt = 0; ; ++attempt) {
      const status = await shell.invoke("get_mcp_status");
      if (status.available || status.error !== null || attempt === 50) return status;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
  const served = await step("get_mcp_status", settledStatus, (status) =>
    status.available
      ? `the agent server answers at ${status.url}`
      : `answered; the agent server is not running: ${status.error ?? "still starting"}`,
  );
  if (!served) return;
  const listed = await step(
    "fonts",
    () => shell.invoke("list_installed_font_families"),
    (families) => `${plural(families.length, "font family", "font families")} listed on a worker`,
  );
  if (!listed) return;
  shell.listen("velto-window-check", () => report({ step: "event", ok: true, detail: "reached the page" }));
  report({ send: "event" });
}
