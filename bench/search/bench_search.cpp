// How fast the desktop search's provider answers at a given number of cards: the ranking alone,
// and GetInitialResultSet over a private session bus from the call to the answer, as GNOME Shell
// asks it (the Shell drops providers that answer slowly). Prints figures; judges nothing.
//   bench_search [projects]   (needs dbus-daemon and the velto program of this build)
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/document.hpp"
#include "search/project_ranking.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both the ranking and the bus measurement go through this list. It mixes single letters, two
// words and non-ASCII text with "zzz", which no generated project contains.
const char* const kQueries[] = {"p", "pro", "proj 12", "api", "项目", "srv team", "zzz", "start"};

// Derives every field from the index, so both measurements and repeated runs work on the same
// projects.
velto::AppConfig generated_document(int project_count) {
  velto::AppConfig config = velto::default_document();
  for (int i = 0; i < project_count; ++i) {
    const std::string n = std::to_string(i);
    velto::Project project;
    project.id = "project-" + n;
    // Titles take turns by the remainder of three: "项目 0", "Project 1", "apiServer2", then "项目 3".
    project.title = i % 3 == 0 ? "项目 " + n : i % 3 == 1 ? "Project " + n : "apiServer" + n;
    // Spreads the projects over 40 team folders: index 85 lands in team-5.
    project.path = "/home/user/src/team-" + std::to_string(i % 40) + "/project-" + n;
    project.category_id = i % 2 ? "category-1" : "category-2";
    project.presets = {{"start-" + n, "Start", "npm run dev"}, {"build-" + n, "Build", "make"}};
    project.default_preset_id = "start-" + n;
    // Only every fifth project has been opened, a higher index later. The literal is too large for
    // a 32-bit int, so the sum is made in a wider type.
    if (i % 5 == 0) project.last_opened_at = 1765000000000 + i;
    config.projects.push_back(std::move(project));
  }
  return config;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy so that sorting leaves the caller's order alone, and needs at least one sample.
// With an even count the median is the upper of the two middle values: of 160 samples, the one at
// index 80.
void print(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-52s median %7.2f ms   worst %7.2f ms\n", what, samples[samples.size() / 2],
              samples.back());
}

// A private session bus that starts `velto --search-provider` of this build; its address.
std::string start_bus(const fs::path& folder, const fs::path& velto, GPid& pid) {
  // Also creates the bus folder itself, where bus.conf goes.
  fs::create_directories(folder / "services");
  // The service file ties the bus name to this build's program, so the first call to that name
  // starts it. The configuration lists only this services folder, so an installed provider is not
  // picked up instead.
  if (!velto::replace_file(folder / "services" / "com.velto.app.SearchProvider.service",
                           "[D-BUS Service]\nName=com.velto.app.SearchProvider\nExec=" +
                               velto.string() + " --search-provider\n") ||
      !velto::replace_file(
          folder / "bus.conf",
          "<busconfig><type>session</type><listen>unix:dir=" + folder.string() +
              "</listen><auth>EXTERNAL</auth><servicedir>" + (folder / "services").string() +
              "</servicedir><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy>"
              "</busconfig>")) {
    std::fprintf(stderr, "bench_search: cannot write the bus's files under %s\n", folder.c_str());
    return {};
  }
  // Must outlive the spawn call, because argv points into this string.
  const std::string config_option = "--config-file=" + (folder / "bus.conf").string();
  // With --nofork the daemon stays the process that was spawned, so the pid is the one main stops
  // later. The address goes to descriptor 1, which is the pipe read below.
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>(config_option.c_str()),
                   const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"),
                   nullptr};
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid,
                                nullptr, &out, nullptr, &error)) {
    std::fprintf(stderr, "bench_search: no dbus-daemon: %s\n", error->message);
    g_error_free(error);
    return {};
  }
  std::string address;
  char c;
  // Blocks until the daemon has printed its address line. If it exits first, the pipe ends and the
  // address stays empty, which main treats as no bus.
  while (read(out, &c, 1) == 1 && c != '\n')
    address += c;
  close(out);
  return address;
}

// The answers to GetInitialResultSet over `bus`: the first (the bus starting the provider), then
// every query a number of times.
int time_the_provider(GDBusConnection* bus) {
  GError* error = nullptr;
  // Waits at most ten seconds for an answer. The error is cleared after printing, since GLib
  // expects a null error pointer at the next call.
  const auto call = [&](const char* query) {
    const gchar* terms[] = {query, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "com.velto.app.SearchProvider", "/com/velto/app/SearchProvider",
        "org.gnome.Shell.SearchProvider2", "GetInitialResultSet", g_variant_new("(^as)", terms),
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
      std::fprintf(stderr, "bench_search: %s\n", error->message);
      g_clear_error(&error);
      return false;
    }
    g_variant_unref(reply);
    return true;
  };
  // Timed apart because it includes starting the provider's process, which would distort the
  // samples below.
  const auto first = Clock::now();
  if (!call("p")) return 1;
  std::printf("%-52s %7.2f ms\n", "first answer, the bus starting the provider",
              milliseconds_since(first));
  std::vector<double> answers;
  // Twenty rounds of eight queries give 160 samples; one failed call gives up the whole
  // measurement.
  for (int round = 0; round < 20; ++round) {
    for (const char* query : kQueries) {
      const auto start = Clock::now();
      if (!call(query)) return 1;
      answers.push_back(milliseconds_since(start));
    }
  }
  print("GetInitialResultSet over the bus (provider running)", answers);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int project_count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const velto::AppConfig config = generated_document(project_count);
  std::printf("desktop search: %d projects, %zu queries\n", project_count, std::size(kQueries));

  std::vector<double> ranking;
  for (int round = 0; round < 20; ++round) {
    for (const char* query : kQueries) {
      const auto start = Clock::now();
      const auto order = velto::search::rank_projects(config, query);
      ranking.push_back(milliseconds_since(start));
      // A ranking can't hold more entries than there are projects. The check also uses the result,
      // so the call can't be dropped.
      if (order.size() > config.projects.size()) return 1;
    }
  }
  print("ranking one query (in memory)", ranking);

  // mkdtemp writes the final name into this array, so it can't be a string constant.
  char folder_template[] = "/tmp/velto-bench-search-XXXXXX";
  const fs::path folder = mkdtemp(folder_template);
  const fs::path config_home = folder / "config";
  fs::create_directories(config_home / "com.velto.app");
  if (!velto::replace_file(config_home / "com.velto.app" / "velto.json",
                           velto::document_file_text(config))) {
    return 1;
  }
  // The provider the bus starts inherits the bus's environment: this run's configuration.
  g_setenv("XDG_CONFIG_HOME", config_home.c_str(), TRUE);

  // Goes two folders up from this program: build/bench/bench_search leads to build/velto.
  const fs::path velto = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "velto";
  GPid bus_pid = 0;
  const std::string address = start_bus(folder / "bus", velto, bus_pid);
  // Stays 1 unless the provider measurement runs through, so a bus that fails to start or connect
  // is reported as failure.
  int status = 1;
  if (!address.empty()) {
    GError* error = nullptr;
    // A connection of its own to the private address, leaving the user's session bus alone. The
    // message bus flag makes GIO register with the daemon, which gives the connection its name.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
      std::fprintf(stderr, "bench_search: %s\n", error->message);
      g_error_free(error);
    } else {
      status = time_the_provider(bus);
      g_object_unref(bus);
    }
    // Reached only with an address, so the daemon was spawned and the pid is set. A pid still 0
    // would send the signal to this program's whole process group.
    kill(bus_pid, SIGTERM);
    g_spawn_close_pid(bus_pid);
  }
  // With an error code, a failed removal neither throws nor changes the status.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
