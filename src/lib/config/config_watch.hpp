#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "host.hpp"
#include "support/folder_changes.hpp"
#include "support/result.hpp"

namespace velto {

// Turns changes of the configuration file made by anyone but this process (an editor saving in
// place or by rename, a sync tool, another Velto process) into kConfigUpdatedEvent, so the window
// shows them. The folder is watched rather than the file, so a file replaced by rename is followed;
// when the file is a symbolic link, the folder of its target is watched too. This process's own
// saves are recognised by the store and never come back as events.
class ConfigWatch {
 public:
  struct Timing {
    // A burst of writes ends when the folder has been quiet this long...
    std::chrono::milliseconds quiet{100};
    // ...or when it has gone on this long, so a file written without pause still shows.
    std::chrono::milliseconds longest{400};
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
  void watch_link_target();

  Host& host_;
  std::filesystem::path file_;
  std::unique_ptr<FolderChanges> changes_;
  Timing timing_;
  std::thread thread_;
};

}  // namespace velto
