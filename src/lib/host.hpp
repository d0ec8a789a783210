#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace velto {

// What the core needs from whatever hosts it (the window, the headless agent server, the
// command line, tests): where the configuration lives and a way to tell the page something.
class Host {
 public:
  virtual ~Host() = default;

  // The per-user application configuration folder, not necessarily existing yet.
  virtual Result<std::filesystem::path> config_folder() const = 0;

  // Sends a named event to every window; hosts without windows drop it.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Colours the calling window's background (components from 0 to 1); hosts without a window
  // have nothing to colour.
  virtual void set_window_background(double red, double green, double blue, double alpha) = 0;

  // Where a window keeps what it read last time of what is slow to read (repository states), so
  // that the next window shows it at once; none for hosts that keep nothing (the command line,
  // the agent server), which would otherwise replace a window's cache with their own reads.
  virtual std::optional<std::filesystem::path> cache_folder() const { return std::nullopt; }
};

// Sent to every window after the configuration file changed, whoever changed it; the page
// reloads the document.
inline constexpr std::string_view kConfigUpdatedEvent = "velto-config-updated";
// Sent just before kConfigUpdatedEvent when an agent's tool made the change: which tool, and the
// revision of the file it wrote.
inline constexpr std::string_view kAgentChangeEvent = "velto-agent-change";

// Sent to every window when an agent launched a card's preset, whichever Velto process the agent
// spoke to: {"projectId", "title", "preset", "command"}.
inline constexpr std::string_view kAgentLaunchedEvent = "velto-agent-launched";

// Sent while a folder scan the page started runs: how many folders and repositories it has seen.
inline constexpr std::string_view kDiscoverProgressEvent = "velto-discover-progress";

// The application identifier that names the configuration folder.
inline constexpr std::string_view kApplicationIdentifier = "com.velto.app";

// The user's configuration folder for applications, from the platform's conventions
// ($XDG_CONFIG_HOME or ~/.config on Linux, the roaming application data on Windows).
Result<std::filesystem::path> user_config_root();

#ifndef _WIN32
// The user's folder for caches: $XDG_CACHE_HOME, else ~/.cache. The Windows build keeps no cache.
Result<std::filesystem::path> user_cache_root();
#endif

// A host with no window: configuration in the user's folder, events go nowhere.
class WindowlessHost : public Host {
 public:
  Result<std::filesystem::path> config_folder() const override;
  void emit(std::string_view, const nlohmann::json&) override {}
  void set_window_background(double, double, double, double) override {}
};

}  // namespace velto
