#include "config/config_file_changes.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "support/files.hpp"

namespace velto {

Result<std::unique_ptr<ConfigFileChanges>> ConfigFileChanges::open(std::filesystem::path file,
                                                                   Timing timing) {
  auto changes = FolderChanges::open();
  if (!changes) return changes.failure();
  if (Status watched = changes.value()->watch(file.parent_path()); !watched) {
    return watched.failure();
  }
  return std::unique_ptr<ConfigFileChanges>(
      new ConfigFileChanges(std::move(file), std::move(changes.value()), timing));
}

ConfigFileChanges::ConfigFileChanges(std::filesystem::path file,
                                     std::unique_ptr<FolderChanges> changes, Timing timing)
    : file_(std::move(file)), changes_(std::move(changes)), timing_(timing) {
  watch_link_target();
}

bool ConfigFileChanges::next_burst() {
  using Wait = FolderChanges::Wait;
  for (;;) {
    const Wait woken =
        changes_->wait(folder_gone_ ? timing_.gone_folder_look : std::chrono::milliseconds(-1));
    if (woken == Wait::Stopped) return false;
    // A look for the gone folder: whoever brings it back may still be filling it, so a folder
    // found again is watched first and then waited on like any burst of changes.
    if (woken == Wait::TimedOut && !rewatch_folder()) continue;
    if (!settle()) return false;
    // Checked every time: a folder removed and made again within one burst needs a new watch.
    if (!rewatch_folder()) continue;
    // The link may have been pointed elsewhere since the last look.
    watch_link_target();
    return true;
  }
}

bool ConfigFileChanges::settle() {
  using Clock = std::chrono::steady_clock;
  using Wait = FolderChanges::Wait;
  const auto last_moment = Clock::now() + timing_.longest;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(last_moment - Clock::now());
    if (left.count() <= 0) return true;
    const Wait wait = changes_->wait(std::min(timing_.quiet, left));
    if (wait == Wait::Stopped) return false;
    if (wait == Wait::TimedOut) return true;
  }
}

bool ConfigFileChanges::rewatch_folder() {
  const auto folder = file_.parent_path();
  std::error_code error;
  // Whoever looks at the file in answer may make the folder again (a load does); so nothing is
  // told while it is gone, and what was last seen stays the baseline for its return.
  if (std::filesystem::is_directory(folder, error) && changes_->watch(folder)) {
    folder_gone_ = false;
    return true;
  }
  changes_->unwatch(folder);
  folder_gone_ = true;
  return false;
}

void ConfigFileChanges::watch_link_target() {
  std::error_code error;
  if (!std::filesystem::is_symlink(file_, error)) return;
  const auto target_folder = follow_links(file_).parent_path();
  // A target folder that cannot be watched (gone, not readable) leaves the file's own folder.
  if (!target_folder.empty()) (void)changes_->watch(target_folder);
}

}  // namespace velto
