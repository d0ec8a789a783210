#include "config/config_watch.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "config/launch_record.hpp"
#include "config/store.hpp"
#include "support/files.hpp"

namespace velto {

Result<std::unique_ptr<ConfigWatch>> ConfigWatch::start(Host& host, Timing timing) {
  auto file = config_path(host);
  if (!file) return file.failure();
  auto changes = FolderChanges::open();
  if (!changes) return changes.failure();
  if (Status watched = changes.value()->watch(file.value().parent_path()); !watched) {
    return watched.failure();
  }
  // What the file holds now is the baseline: only what changes after this counts.
  (void)config_file_changed(file.value());
  return std::unique_ptr<ConfigWatch>(
      new ConfigWatch(host, std::move(file.value()), std::move(changes.value()), timing));
}

ConfigWatch::ConfigWatch(Host& host, std::filesystem::path file,
                         std::unique_ptr<FolderChanges> changes, Timing timing)
    : host_(host), file_(std::move(file)), changes_(std::move(changes)), timing_(timing) {
  // Launches made before the watch began are old news.
  for (const AgentLaunch& launch : read_agent_launches(launch_record_path(file_))) {
    agent_launches_seen_.insert(launch.id);
  }
  watch_link_target();
  thread_ = std::thread([this] { run(); });
}

ConfigWatch::~ConfigWatch() {
  changes_->stop();
  thread_.join();
}

void ConfigWatch::run() {
  using Wait = FolderChanges::Wait;
  for (;;) {
    const Wait woken =
        changes_->wait(folder_gone_ ? timing_.gone_folder_look : std::chrono::milliseconds(-1));
    if (woken == Wait::Stopped) return;
    // A look for the gone folder: whoever brings it back may still be filling it, so a folder
    // found again is watched first and then waited on like any burst of changes.
    if (woken == Wait::TimedOut && !rewatch_folder()) continue;
    if (!settle()) return;
    // Checked every time: a folder removed and made again within one burst needs a new watch.
    if (!rewatch_folder()) continue;
    // The link may have been pointed elsewhere since the last look.
    watch_link_target();
    if (config_file_changed(file_)) host_.emit(kConfigUpdatedEvent, nullptr);
    announce_agent_launches();
  }
}

void ConfigWatch::announce_agent_launches() {
  const std::vector<AgentLaunch> launches = read_agent_launches(launch_record_path(file_));
  std::set<std::string> present;
  std::shared_ptr<const AppConfig> document;
  for (const AgentLaunch& launch : launches) {
    present.insert(launch.id);
    if (agent_launches_seen_.contains(launch.id)) continue;
    if (!document) {
      auto loaded = load_shared_config(host_);
      document = loaded ? loaded.value() : std::make_shared<const AppConfig>();
    }
    host_.emit(kAgentLaunchedEvent, agent_launched_payload(*document, launch));
  }
  // Only what the record still holds can come back, so only that needs remembering.
  agent_launches_seen_ = std::move(present);
}

bool ConfigWatch::settle() {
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

bool ConfigWatch::rewatch_folder() {
  const auto folder = file_.parent_path();
  std::error_code error;
  // The window's answer to an event is a load, which would make the folder again; so nothing is
  // said while it is gone, and what was last seen stays the baseline for its return.
  if (std::filesystem::is_directory(folder, error) && changes_->watch(folder)) {
    folder_gone_ = false;
    return true;
  }
  changes_->unwatch(folder);
  folder_gone_ = true;
  return false;
}

void ConfigWatch::watch_link_target() {
  std::error_code error;
  if (!std::filesystem::is_symlink(file_, error)) return;
  const auto target_folder = follow_links(file_).parent_path();
  // A target folder that cannot be watched (gone, not readable) leaves the file's own folder.
  if (!target_folder.empty()) (void)changes_->watch(target_folder);
}

}  // namespace velto
