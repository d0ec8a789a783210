#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "host.hpp"
#include "support/folder_changes.hpp"
#include "support/result.hpp"

namespace velto {

// Turns changes of the configuration file made by anyone but this process (an editor saving in
// place or by rename, a sync tool, another Velto process) into kConfigUpdatedEvent, so the window
// shows them. The folder is watched rather than the file, so a file replaced by rename is followed;
// when the file is a symbolic link, the folder of its target is watched too. This process's own
// saves are recognised by the store and never come back as events. While the folder is gone
// (removed by hand, by a clean-up or a sync tool) the watch is silent and looks for it again; once
// it is back, the file there counts as one change if it differs from what was last seen.
// Launches agents made through any Velto process reach the launch record beside the file; the
// watch turns each new one into kAgentLaunchedEvent.
class ConfigWatch {
 public:
  struct Timing {
    // A burst of writes ends when the folder has been quiet this long...
    std::chrono::milliseconds quiet{100};
    // ...or when it has gone on this long, so a file written without pause still shows.
    std::chrono::milliseconds longest{400};
    // How often a gone folder is looked for: there is nothing to watch until it is back.
    std::chrono::milliseconds gone_folder_look{500};
  };

  // Events go out through host.emit from the watch's own thread.
  static Result<std::unique_ptr<ConfigWatch>> start(Host& host, Timing timing);
  static Result<std::unique_ptr<ConfigWatch>> start(Host& host) { return start(host, Timing{}); }
  ~ConfigWatch();
  ConfigWatch(const ConfigWatch&) = delete;
  ConfigWatch& operator=(const ConfigWatch&) = delete;

 private:
  ConfigWatch(Host& host, std::filesystem::path file, std::unique_ptr<FolderChanges> changes,
              Timing timing);
  void run();
  // Waits until a burst of changes has ended; false once the watch is stopped.
  bool settle();
  // Watches the folder as it now is: false, with its watch dropped, while it is gone.
  bool rewatch_folder();
  void watch_link_target();
  // Emits the agent launches the record holds that were not there at the last look.
  void announce_agent_launches();

  Host& host_;
  std::filesystem::path file_;
  std::unique_ptr<FolderChanges> changes_;
  Timing timing_;
  bool folder_gone_ = false;
  std::set<std::string> agent_launches_seen_;
  std::thread thread_;
};

}  // namespace velto
