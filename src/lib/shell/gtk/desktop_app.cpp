#include "shell/gtk/desktop_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "config/config_watch.hpp"
#include "config/store.hpp"
#include "mcp/server.hpp"
#include "shell/agent_ports.hpp"
#include "shell/gtk/desktop_host.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/gtk/ui_scheme.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/ui_request.hpp"
#include "shell/window_check.hpp"

namespace velto::shell {
namespace {

// How the page's JavaScriptCore compiles, which the web process reads from the environment it is
// started with. The page is interface code: with WebKitGTK 2.50 the optimising tier made no
// keystroke or redraw measurably faster, yet its compiled code and compiler heaps made the
// page's process markedly larger. The baseline tier is kept, but takes a function only after 128
// times the usual number of runs: a start then compiles nothing, so the compiler's code and heaps
// stay out of the page's process, while the code that renders many cards is still compiled within
// the first few keystrokes of a search; on a large board those few are a little slower.
struct EngineSetting {
  const char* variable;
  const char* value;
};
constexpr EngineSetting kPageEngineSettings[] = {
    {"JSC_useDFGJIT", "0"},
    {"JSC_thresholdForJITAfterWarmUp", "64000"},
    {"JSC_thresholdForJITSoon", "12800"},
};

// Sets the page's engine settings the user has not set, and answers which ones it set.
std::vector<const char*> set_page_engine_settings() {
  std::vector<const char*> set;
  for (const auto& setting : kPageEngineSettings) {
    if (g_getenv(setting.variable) != nullptr) continue;
    g_setenv(setting.variable, setting.value, TRUE);
    set.push_back(setting.variable);
  }
  return set;
}

// Test windows and the check keep their page's storage to themselves: a Velto the user runs
// may hold the default storage at the same time.
WebKitWebContext* create_web_context(const DesktopOptions& options) {
  WebKitWebContext* context;
  if (options.automation || options.check) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_automation_allowed(context, options.automation);
  } else {
    context = WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
  }
  // The scheme must be known as secure and CORS-enabled before any view loads from it, or
  // WebKitGTK (seen with 2.50) refuses module scripts and fetch() from it.
  webkit_web_context_register_uri_scheme(context, kUiScheme, serve_ui_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kUiScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kUiScheme);
  return context;
}

// What the one window of a process needs, made when it first opens.
struct DesktopRun {
  DesktopOptions options;
  std::vector<std::uint16_t> ports;
  std::vector<const char*> engine_settings;
  std::shared_ptr<mcp::SharedMcpState> mcp_state = std::make_shared<mcp::SharedMcpState>();
  std::shared_ptr<DesktopHost> host;
  WebKitWebContext* context = nullptr;
  ShellWindow* window = nullptr;
  std::unique_ptr<ConfigWatch> watch;
  std::unique_ptr<WindowCheck> check;
};

void open_window(DesktopRun& run) {
  run.host = std::make_shared<DesktopHost>(run.options.automation);
  run.context = create_web_context(run.options);

  // The first paint uses the stored colour mode, so a dark window never flashes white.
  const auto stored = load_config(*run.host);
  const bool dark = stored && stored.value().appearance.color_mode == "dark";

  run.window = new ShellWindow(*run.host, run.mcp_state, run.context, dark, run.options.automation);
  if (run.check) {
    const PixelSize inner = run.window->inner_size();
    run.check->pass("window", "made hidden, titled Velto, inner size " +
                                  std::to_string(inner.width) + " x " +
                                  std::to_string(inner.height));
    run.window->run_check(*run.check);
  } else {
    run.window->show();
  }
  for (const char* variable : run.engine_settings)
    g_unsetenv(variable);

  // Started once the window exists, as the application's setup step.
  mcp::start_mcp_server(run.host, run.mcp_state, run.ports);
  // The check reads nothing the file watch would bring.
  if (run.check) return;
  // Hand edits and other programs' saves then reach the page as an agent's change does.
  auto watch = ConfigWatch::start(*run.host);
  if (watch) {
    run.watch = std::move(watch.value());
  } else {
    std::fprintf(stderr,
                 "velto: changes of the configuration file made elsewhere will not show: %s\n",
                 watch.error().c_str());
  }
}

// A later start of Velto reaches the running one as an activation (raise the window) or as the
// "open-palette" action; the window closing ends the process, so it stays the same one.
void on_activate(GApplication*, gpointer data) {
  static_cast<DesktopRun*>(data)->window->present();
}

void on_open_palette(GSimpleAction*, GVariant*, gpointer data) {
  auto* run = static_cast<DesktopRun*>(data);
  run->window->present();
  run->window->open_palette();
}

// Makes this process the session's Velto, or hands the request to the one already running.
// Answers false when another process took it, true when this one goes on to open the window.
// Without a session bus GLib lets every start be its own application: Velto then still opens.
bool become_the_application(GtkApplication* application, DesktopRun& run) {
  GSimpleAction* palette = g_simple_action_new("open-palette", nullptr);
  g_signal_connect(palette, "activate", G_CALLBACK(on_open_palette), &run);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(palette));
  g_object_unref(palette);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &run);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    std::fprintf(stderr, "velto: opening a window of its own: %s\n", error->message);
    g_error_free(error);
    return true;
  }
  if (!g_application_get_is_remote(G_APPLICATION(application))) return true;
  if (run.options.palette) {
    g_action_group_activate_action(G_ACTION_GROUP(application), "open-palette", nullptr);
  } else {
    g_application_activate(G_APPLICATION(application));
  }
  // The calls are only queued: they must leave before this process does.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return false;
}

// Starts the check: the web engine is the first step, and the whole check has its time limit.
std::unique_ptr<WindowCheck> start_check() {
  // The check's outcome is the process's: it ends as soon as the check does, wherever that is.
  auto check = std::make_unique<WindowCheck>(std::cout, std::cerr, [](int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
  });
  check->pass("engine", "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                            std::to_string(webkit_get_minor_version()) + "." +
                            std::to_string(webkit_get_micro_version()));
  g_timeout_add_seconds(
      static_cast<guint>(kWindowCheckTimeLimit.count()),
      [](gpointer check) -> gboolean {
        static_cast<WindowCheck*>(check)->fail(
            "no answer within " + std::to_string(kWindowCheckTimeLimit.count()) + " seconds");
        return G_SOURCE_REMOVE;
      },
      check.get());
  return check;
}

}  // namespace

int run_desktop(int argc, char** argv, const DesktopOptions& options) {
  DesktopRun run;
  run.options = options;
  if (options.check) run.check = start_check();
  // Set while the program is still single-threaded and taken out again once the page's process
  // runs, so the programs Velto launches do not inherit them; a value the user set is kept.
  run.engine_settings = set_page_engine_settings();

  // This process's own JavaScriptCore only carries the page's messages to the shell, which
  // compiled code would not speed up; without its compilers the process starts smaller. Must be
  // said before any context exists.
  jsc_options_set_boolean(JSC_OPTIONS_USE_JIT, FALSE);

  // The program name is the application identifier so the window matches its desktop entry.
  g_set_prgname("com.velto.app");
  gdk_set_program_class("com.velto.app");
  g_set_application_name("Velto");
  if (!gtk_init_check(&argc, &argv)) {
    if (run.check) run.check->fail("no display");
    std::fprintf(stderr, "velto: cannot open a window: no display\n");
    return 1;
  }
  if (GdkPixbuf* icon = draw_window_icon(128)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  const auto ports = agent_ports(options.automation);
  if (!ports) {
    std::fprintf(stderr, "velto: VELTO_TEST_AGENT_PORT must be a port number from 0 to 65535\n");
    return 2;
  }
  // The check's agent server takes any free port: agents keep reaching the Velto that runs.
  run.ports = options.check ? std::vector<std::uint16_t>{0} : *ports;

  // Tests drive several automation windows at once, and the check runs beside the user's
  // window: those are never the session's one Velto.
  GtkApplication* application = nullptr;
  if (options.single_instance()) {
    application = gtk_application_new(std::string(kApplicationIdentifier).c_str(),
                                      G_APPLICATION_DEFAULT_FLAGS);
    // Kept to the end of the process: GLib warns about an application given up while it is
    // registered, and this one has just handed its request over.
    if (!become_the_application(application, run)) return 0;
  }

  open_window(run);
  if (options.palette) run.window->open_palette();

  gtk_main();
  g_object_unref(run.context);
  // The agent server's detached thread serves until the process ends; leave without running
  // static destructors underneath it.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace velto::shell
