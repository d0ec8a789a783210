#include "shell/gtk/desktop_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

WebKitWebContext* create_web_context(bool automation) {
  WebKitWebContext* context;
  if (automation) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_automation_allowed(context, TRUE);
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
};

void open_window(DesktopRun& run) {
  run.host = std::make_shared<DesktopHost>(run.options.automation);
  run.context = create_web_context(run.options.automation);

  // The first paint uses the stored colour mode, so a dark window never flashes white.
  const auto stored = load_config(*run.host);
  const bool dark = stored && stored.value().appearance.color_mode == "dark";

  run.window = new ShellWindow(*run.host, run.mcp_state, run.context, dark, run.options.automation);
  run.window->show();
  for (const char* variable : run.engine_settings)
    g_unsetenv(variable);

  // Started once the window exists, as the application's setup step.
  mcp::start_mcp_server(run.host, run.mcp_state, run.ports);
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

}  // namespace

int run_desktop(int argc, char** argv, const DesktopOptions& options) {
  DesktopRun run;
  run.options = options;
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
  run.ports = *ports;

  // Tests drive several automation windows at once: those are never the session's one Velto.
  GtkApplication* application = nullptr;
  if (!options.automation) {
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
