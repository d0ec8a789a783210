#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "config/config_file_changes.hpp"
#include "host.hpp"
#include "support/result.hpp"

namespace velto {

// Turns changes of the configuration file made by anyone but this process (an editor saving in
// place or by rename, a sync tool, another Velto process) into kConfigUpdatedEvent, so the window
// shows them. This process's own saves are recognised by the store and never come back as
// events. While the folder is gone the watch is silent; once it is back, the file there counts as
// one change if it differs from what was last seen. Launches agents made through any Velto
// process reach the launch record beside the file; the watch turns each new one into
// kAgentLaunchedEvent.
class ConfigWatch {
 public:
  using Timing = ConfigFileChanges::Timing;

  // Events go out through host.emit from the watch's own thread.
  static Result<std::unique_ptr<ConfigWatch>> start(Host& host, Timing timing);
  static Result<std::unique_ptr<ConfigWatch>> start(Host& host) { return start(host, Timing{}); }
  ~ConfigWatch();
  ConfigWatch(const ConfigWatch&) = delete;
  ConfigWatch& operator=(const ConfigWatch&) = delete;

 private:
  ConfigWatch(Host& host, std::filesystem::path file, std::unique_ptr<ConfigFileChanges> changes);
  void run();
  // Emits the agent launches the record holds that were not there at the last look.
  void announce_agent_launches();

  Host& host_;
  std::filesystem::path file_;
  std::unique_ptr<ConfigFileChanges> changes_;
  std::set<std::string> agent_launches_seen_;
  std::thread thread_;
};

}  // namespace velto
