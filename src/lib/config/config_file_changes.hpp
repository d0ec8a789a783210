#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "support/folder_changes.hpp"
#include "support/result.hpp"

namespace velto {

// Settled bursts of changes around the configuration file, for whoever must look at it again.
// The folder is watched rather than the file, so a file replaced by rename is followed; when the
// file is a symbolic link, the folder of its target is watched too. While the folder is gone
// (removed by hand, by a clean-up or a sync tool) nothing is told and the folder is looked for
// again; once it is back, that counts as one burst.
class ConfigFileChanges {
 public:
  struct Timing {
    // A burst of writes ends when the folder has been quiet this long...
    std::chrono::milliseconds quiet{100};
    // ...or when it has gone on this long, so a file written without pause still shows.
    std::chrono::milliseconds longest{400};
    // How often a gone folder is looked for: there is nothing to watch until it is back.
    std::chrono::milliseconds gone_folder_look{500};
  };

  static Result<std::unique_ptr<ConfigFileChanges>> open(std::filesystem::path file, Timing timing);

  // Blocks until a burst of changes has ended with the folder there; false once stopped.
  bool next_burst();
  // Ends the current and every later wait; may be called from any thread.
  void stop() { changes_->stop(); }

 private:
  ConfigFileChanges(std::filesystem::path file, std::unique_ptr<FolderChanges> changes,
                    Timing timing);
  bool settle();
  // Watches the folder as it now is: false, with its watch dropped, while it is gone.
  bool rewatch_folder();
  void watch_link_target();

  std::filesystem::path file_;
  std::unique_ptr<FolderChanges> changes_;
  Timing timing_;
  bool folder_gone_ = false;
};

}  // namespace velto
