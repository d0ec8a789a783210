#pragma once

#include <filesystem>
#include <memory>
#include <thread>

#include "config/config_file_changes.hpp"
#include "host.hpp"
#include "support/result.hpp"

namespace velto {

// Turns changes of the configuration file made by anyone but this process (an editor saving in
// place or by rename, a sync tool, another Velto process) into kConfigUpdatedEvent, so the window
// shows them. This process's own saves are recognised by the store and never come back as
// events. While the folder is gone the watch is silent; once it is back, the file there counts as
// one change if it differs from what was last seen.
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

  Host& host_;
  std::filesystem::path file_;
  std::unique_ptr<ConfigFileChanges> changes_;
  std::thread thread_;
};

}  // namespace velto
