#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace velto::repos {

struct DiscoveredRepository {
  std::string path;  // absolute
  std::string name;  // the folder's own name
  // The checked-out branch; none when HEAD is detached or cannot be read.
  std::optional<std::string> branch;
};

struct Discovery {
  std::vector<DiscoveredRepository> repositories;  // sorted by path
  bool truncated = false;  // the folder limit, the time limit or a cancel ended the scan early
};

struct DiscoveryProgress {
  std::size_t folders = 0;
  std::size_t repositories = 0;
};

struct DiscoveryOptions {
  // Levels below the scanned folder whose folders are looked at (the folder itself is level 0).
  int depth = 4;
  std::size_t folder_limit = 100'000;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* cancelled = nullptr;
  // Told how far the scan has come, at most once per progress_interval.
  std::function<void(const DiscoveryProgress&)> progress;
  std::chrono::milliseconds progress_interval{200};
};

inline constexpr int kDefaultDiscoveryDepth = 4;

// The Git working trees under `folder`: folders holding a `.git` folder or file (linked
// worktrees and submodule checkouts have a file). A repository once found is not entered;
// `node_modules`, hidden folders and Python virtual environments are skipped, and symbolic links
// are not followed, so the scan never leaves the folder nor runs in a loop (a link to a folder
// inside it reaches nothing its real path does not). Bare repositories hold no `.git` and are
// not listed. Fails only when `folder` cannot be read as a folder.
Result<Discovery> discover_repositories(const std::string& folder, const DiscoveryOptions& options);

// The branch HEAD names in the working tree at `worktree`, read from the files themselves so
// that it needs no Git library: none when HEAD is detached or unreadable.
std::optional<std::string> head_branch(const std::string& worktree);

nlohmann::json discovery_json(const Discovery& discovery);

// Scans the page started and may cancel, by the id the page gave. A cancel that arrives before
// its scan has started is kept for it.
class ScanRegistry {
 public:
  static ScanRegistry& shared();

  // The flag the scan of that id watches; held until `finish`.
  std::shared_ptr<std::atomic<bool>> start(const std::string& scan_id);
  void finish(const std::string& scan_id);
  void cancel(const std::string& scan_id);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> running_;
  // Cancels for scans not started yet; a few at most, the oldest forgotten first.
  std::deque<std::string> early_cancels_;
};

}  // namespace velto::repos
