/*
 * Serves Velto's projects to the desktop search over D-Bus, with one object that speaks two search
 * protocols. A GLib main loop drives everything: once the bus is there both interfaces are
 * registered, then calls are routed by interface and method name. Searches ask for the stored
 * configuration, rank its projects and return their ids; a later activation looks the card up
 * again by that id. One state object on the stack of the entry function is shared by the
 * callbacks, which run on the loop's thread and need no lock. Idleness, a failed registration or
 * loss of the name ends the loop.
 */
#include "shell/search/search_provider.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/card_commands.hpp"
#include "config/store.hpp"
#include "host.hpp"
#include "search/project_ranking.hpp"

namespace velto::shell {
namespace {

constexpr const char* kBusName = "com.velto.app.SearchProvider";
constexpr const char* kObjectPath = "/com/velto/app/SearchProvider";
constexpr const char* kIconName = "com.velto.app";
// Sent to KRunner by runner_actions and compared when Run comes back, so both sides must use this
// constant.
constexpr const char* kOpenInEditor = "open-in-editor";
constexpr guint kIdleSeconds = 60;
// KRunner shows a handful of rows per runner; more would only cost the bus.
constexpr std::size_t kRunnerMatches = 20;

// The two interfaces, as GNOME Shell and KRunner define them.
constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet">
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetSubsearchResultSet">
      <arg type="as" name="previous_results" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetResultMetas">
      <arg type="as" name="identifiers" direction="in"/>
      <arg type="aa{sv}" name="metas" direction="out"/>
    </method>
    <method name="ActivateResult">
      <arg type="s" name="identifier" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="LaunchSearch">
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
  </interface>
  <interface name="org.kde.krunner1">
    <method name="Teardown"/>
    <method name="Actions">
      <arg type="a(sss)" name="matches" direction="out"/>
    </method>
    <method name="Run">
      <arg type="s" name="matchId" direction="in"/>
      <arg type="s" name="actionId" direction="in"/>
    </method>
    <method name="Match">
      <arg type="s" name="query" direction="in"/>
      <arg type="a(sssida{sv})" name="matches" direction="out"/>
    </method>
  </interface>
</node>)xml";

// Passed as user data to the callbacks, so it must outlive the loop. The exit code stays 0 when
// the loop ends through idleness or a bus lost after serving.
struct Provider {
  WindowlessHost host;
  GMainLoop* loop = nullptr;
  guint idle_timer = 0;
  // Tells a name lost after it was held from one that was never obtained; only the latter is an
  // error.
  bool served = false;
  int exit_code = 0;
};

gboolean on_idle(gpointer data) {
  auto* provider = static_cast<Provider*>(data);
  // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise the
  // cleanup after the loop would try to remove a source that is gone.
  provider->idle_timer = 0;
  g_main_loop_quit(provider->loop);
  return G_SOURCE_REMOVE;
}

// Each method call replaces the pending timer, so the limit counts from the latest call: one
// arriving after 59 seconds gives the process another full 60.
void restart_idle_timer(Provider& provider) {
  if (provider.idle_timer != 0) g_source_remove(provider.idle_timer);
  provider.idle_timer = g_timeout_add_seconds(kIdleSeconds, on_idle, &provider);
}

// The stored document; a search that cannot read it finds nothing, and says why on stderr only:
// the desktop's search is no place for Velto's errors.
std::shared_ptr<const AppConfig> document(Provider& provider) {
  // Callers get a null pointer on failure and must test it before use; they then answer with an
  // empty list or a default label instead of a D-Bus error.
  auto config = load_shared_config(provider.host);
  if (!config) {
    std::cerr << "velto: search: " << config.error() << '\n';
    return nullptr;
  }
  return config.value();
}

// Joins the search words with single spaces, so "git" and "log" become "git log"; no words give an
// empty query. The "&s" format borrows each string from the variant, which has to stay alive
// during the loop.
std::string joined_terms(GVariant* terms) {
  std::string query;
  GVariantIter iter;
  g_variant_iter_init(&iter, terms);
  const gchar* term = nullptr;
  while (g_variant_iter_next(&iter, "&s", &term)) {
    if (!query.empty()) query += ' ';
    query += term;
  }
  return query;
}

// Returns ids in ranking order. The ranking yields indexes, which are valid only for this
// document; a later call asks for the document again and its positions may have shifted, so only
// ids leave the process.
GVariant* result_ids(Provider& provider, const std::string& query) {
  GVariantBuilder ids;
  g_variant_builder_init(&ids, G_VARIANT_TYPE("as"));
  if (const auto config = document(provider)) {
    for (const std::size_t index : search::rank_projects(*config, query))
      g_variant_builder_add(&ids, "s", config->projects[index].id.c_str());
  }
  return g_variant_new("(as)", &ids);
}

// The pointer refers into the configuration's own list, so the caller has to hold the shared
// configuration for as long as it uses the project.
const Project* find_project(const AppConfig& config, std::string_view id) {
  const auto found = std::find_if(config.projects.begin(), config.projects.end(),
                                  [&](const Project& project) { return project.id == id; });
  return found == config.projects.end() ? nullptr : &*found;
}

GVariant* result_metas(Provider& provider, GVariant* ids) {
  GVariantBuilder metas;
  g_variant_builder_init(&metas, G_VARIANT_TYPE("aa{sv}"));
  const auto config = document(provider);
  GIcon* icon = g_themed_icon_new(kIconName);
  // This is a full reference, not a floating one: each meta that includes the icon adds its own,
  // and ours is released once after the loop. That also holds when no meta was built.
  GVariant* serialized_icon = g_icon_serialize(icon);
  GVariantIter iter;
  g_variant_iter_init(&iter, ids);
  const gchar* id = nullptr;
  // Results keep the order of the requested ids. Without a configuration the loop never starts and
  // the reply is an empty array.
  while (config && g_variant_iter_next(&iter, "&s", &id)) {
    const Project* project = find_project(*config, id);
    if (project == nullptr) continue;  // removed since the search
    GVariantBuilder meta;
    g_variant_builder_init(&meta, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&meta, "{sv}", "id", g_variant_new_string(id));
    g_variant_builder_add(&meta, "{sv}", "name", g_variant_new_string(project->title.c_str()));
    g_variant_builder_add(&meta, "{sv}", "description",
                          g_variant_new_string(project->path.c_str()));
    g_variant_builder_add(&meta, "{sv}", "gicon", g_variant_new_string(kIconName));
    g_variant_builder_add(&meta, "{sv}", "icon", serialized_icon);
    g_variant_builder_add_value(&metas, g_variant_builder_end(&meta));
  }
  g_variant_unref(serialized_icon);
  g_object_unref(icon);
  return g_variant_new("(aa{sv})", &metas);
}

GVariant* runner_matches(Provider& provider, const std::string& query) {
  GVariantBuilder matches;
  g_variant_builder_init(&matches, G_VARIANT_TYPE("a(sssida{sv})"));
  const auto config = document(provider);
  std::vector<std::size_t> order;
  // KRunner asks for every query typed, also an empty one; only a query finds cards.
  if (config && query.find_first_not_of(" \t") != std::string::npos) {
    order = search::rank_projects(*config, query);
  }
  // An unreadable configuration or a blank query leaves the order empty, so the loop below does
  // not run and never touches a null configuration.
  order.resize(std::min(order.size(), kRunnerMatches));
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const Project& project = config->projects[order[rank]];
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "subtext",
                          g_variant_new_string(project.path.c_str()));
    // Possible matches (Plasma's query type 30), relevance falling with the rank.
    const double relevance = 1.0 - static_cast<double>(rank) / (2.0 * order.size());
    // Relevance starts at 1.0 and stays above 0.5. With four matches the divisor is 8, giving 1.0,
    // 0.875, 0.75 and 0.625. Adding the row also consumes the properties builder, which is why
    // each pass initialises a new one.
    g_variant_builder_add(&matches, "(sssida{sv})", project.id.c_str(), project.title.c_str(),
                          kIconName, 30, relevance, &properties);
  }
  return g_variant_new("(a(sssida{sv}))", &matches);
}

GVariant* runner_actions(Provider& provider) {
  const auto config = document(provider);
  // Any other language, and a configuration that cannot be read, gets the Chinese label.
  const bool english = config && config->appearance.language == "en-US";
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("a(sss)"));
  g_variant_builder_add(&actions, "(sss)", kOpenInEditor,
                        english ? "Open in editor" : "在编辑器中打开", "document-open");
  return g_variant_new("(a(sss))", &actions);
}

// What the card's own buttons do, with the command line's lookup by id; failures go to stderr.
void run_card(Provider& provider, const std::string& id) {
  cli::run_card(provider.host, id, std::nullopt, std::cerr);
}

void open_card(Provider& provider, const std::string& id) {
  cli::open_card(provider.host, id, std::cerr);
}

// The window, raised with its palette open, as a click on Velto's own row in the search asks.
void open_palette() {
  GError* error = nullptr;
  // The link names the running executable, so the window comes from the same program whatever PATH
  // holds.
  gchar* program = g_file_read_link("/proc/self/exe", &error);
  if (program == nullptr) {
    std::cerr << "velto: search: " << error->message << '\n';
    g_error_free(error);
    return;
  }
  gchar* argv[] = {program, const_cast<gchar*>("--palette"), nullptr};
  // Does not wait for the new process. GLib takes care of reaping it, since no child handle is
  // requested; the path is freed below whether or not the start succeeded.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::cerr << "velto: search: cannot open the window: " << error->message << '\n';
    g_error_free(error);
  }
  g_free(program);
}

// GDBus checks calls against the registered interface descriptions first, so the arguments are
// unpacked here without testing their types. Each branch must reply exactly once, as the reply
// gives up ownership of the invocation.
void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                    gpointer data) {
  auto& provider = *static_cast<Provider*>(data);
  restart_idle_timer(provider);
  const std::string_view name(method);
  if (std::string_view(interface) == "org.kde.krunner1") {
    if (name == "Match") {
      const gchar* query = nullptr;
      g_variant_get(parameters, "(&s)", &query);
      g_dbus_method_invocation_return_value(invocation, runner_matches(provider, query));
    } else if (name == "Actions") {
      g_dbus_method_invocation_return_value(invocation, runner_actions(provider));
    } else if (name == "Run") {
      const gchar* match = nullptr;
      const gchar* action = nullptr;
      g_variant_get(parameters, "(&s&s)", &match, &action);
      // Copied because the borrowed strings belong to the call's parameters, which may not outlive
      // the reply. The action is compared before replying for the same reason; any action other
      // than the editor one runs the card.
      const std::string id(match);
      const bool editor = std::string_view(action) == kOpenInEditor;
      // Answered first: a terminal is watched for half a second before its launch counts.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      editor ? open_card(provider, id) : run_card(provider, id);
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);  // Teardown: nothing is held
    }
    return;
  }
  if (name == "GetInitialResultSet") {
    GVariant* terms = g_variant_get_child_value(parameters, 0);
    g_dbus_method_invocation_return_value(invocation, result_ids(provider, joined_terms(terms)));
    g_variant_unref(terms);
  } else if (name == "GetSubsearchResultSet") {
    // The previous results at index 0 are ignored: the new terms are ranked against all projects
    // again, just as in a first search.
    GVariant* terms = g_variant_get_child_value(parameters, 1);
    g_dbus_method_invocation_return_value(invocation, result_ids(provider, joined_terms(terms)));
    g_variant_unref(terms);
  } else if (name == "GetResultMetas") {
    GVariant* ids = g_variant_get_child_value(parameters, 0);
    g_dbus_method_invocation_return_value(invocation, result_metas(provider, ids));
    g_variant_unref(ids);
  } else if (name == "ActivateResult") {
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&sasu)", &id, nullptr, nullptr);
    // The id must be copied before the reply, which may free the parameters it points into.
    const std::string card(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    run_card(provider, card);
  } else if (name == "LaunchSearch") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    open_palette();
  }
}

void on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* provider = static_cast<Provider*>(data);
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, &error);
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  for (GDBusInterfaceInfo** interface = node->interfaces; *interface != nullptr; ++interface) {
    // Both interfaces share one object path. Zero means failure; the error is then cleared so that
    // the next registration can report its own.
    if (g_dbus_connection_register_object(connection, kObjectPath, *interface, &vtable, provider,
                                          nullptr, &error) == 0) {
      std::cerr << "velto: search: " << error->message << '\n';
      g_clear_error(&error);
      provider->exit_code = 1;
      g_main_loop_quit(provider->loop);
    }
  }
  // Registered interfaces hold their own references to their descriptions, so the parsed tree can
  // go.
  g_dbus_node_info_unref(node);
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<Provider*>(data)->served = true;
}

// Also called when the bus goes away after serving, as the session ends: nothing to report then.
void on_name_lost(GDBusConnection* connection, const gchar*, gpointer data) {
  // A null connection means the bus could not be reached or has closed.
  auto* provider = static_cast<Provider*>(data);
  g_main_loop_quit(provider->loop);
  if (provider->served) return;
  std::cerr << "velto: search: "
            << (connection == nullptr ? "no session bus"
                                      : std::string(kBusName) + " is served by another process")
            << '\n';
  provider->exit_code = 1;
}

}  // namespace

int run_search_provider() {
  Provider provider;
  provider.loop = g_main_loop_new(nullptr, FALSE);
  // Without queueing, a second provider learns at once that the name is taken and exits instead of
  // waiting for it.
  const guint owner =
      g_bus_own_name(G_BUS_TYPE_SESSION, kBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                     on_bus_acquired, on_name_acquired, on_name_lost, &provider, nullptr);
  // Started before the first call, so a process that nobody queries ends too.
  restart_idle_timer(provider);
  g_main_loop_run(provider.loop);
  g_bus_unown_name(owner);
  // Still pending when the loop ended for a reason other than idleness; it holds a pointer to the
  // local provider.
  if (provider.idle_timer != 0) g_source_remove(provider.idle_timer);
  g_main_loop_unref(provider.loop);
  return provider.exit_code;
}

}  // namespace velto::shell
