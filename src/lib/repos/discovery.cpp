/*
 * Walks a folder tree for Git working trees and reads each one's branch straight from its files.
 * discover_repositories keeps a stack of folders with their levels; Scan checks its limits before
 * each folder, then either records that folder as a repository or stacks its subfolders.
 * ScanRegistry hands each scan a shared flag that a cancel sets from elsewhere, its maps guarded
 * by one mutex. A scan stops early only if its options point at that flag, and its id stays
 * registered until finish.
 */
#include "repos/discovery.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/os_error.hpp"
#include "support/path_name.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace velto::repos {
namespace fs = std::filesystem;

namespace {

// A cancel whose scan has already finished, or never starts, is kept too, so without a bound the
// list would grow. The 33rd entry pushes out the oldest.
constexpr std::size_t kEarlyCancelsKept = 32;
// How many folders go by between looks at the clock.
constexpr std::size_t kClockEvery = 64;

// An unreadable or missing file gives an empty line, which the callers then reject for lacking
// their prefix.
std::string first_line(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

// The folder Git keeps the repository's files in: `.git` itself, or where a `.git` file points.
std::optional<fs::path> git_folder(const fs::path& worktree) {
  const fs::path dot_git = worktree / ".git";
  std::error_code error;
  // Links are followed here, so a `.git` link to a folder counts as a folder. On an error both
  // tests below are false and the result is none.
  const fs::file_status status = fs::status(dot_git, error);
  if (fs::is_directory(status)) return dot_git;
  if (!fs::is_regular_file(status)) return std::nullopt;
  constexpr std::string_view prefix = "gitdir: ";
  const std::string line = first_line(dot_git);
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  fs::path target = path_from_utf8(std::string_view(line).substr(prefix.size()));
  // A relative target counts from the working tree: "gitdir: ../.git/worktrees/a" in /w/x gives
  // /w/x/../.git/worktrees/a.
  return target.is_absolute() ? target : worktree / target;
}

struct Scan {
  const DiscoveryOptions& options;
  Discovery found;
  std::size_t folders = 0;
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();

  bool should_stop() {
    // Relaxed order is enough, as the flag publishes no other data.
    if (options.cancelled != nullptr && options.cancelled->load(std::memory_order_relaxed)) {
      return true;
    }
    if (folders >= options.folder_limit) return true;
    // Zero is a multiple too, so a deadline already past stops the scan before the root is read;
    // after that the clock is read at 64, 128 and so on.
    if (folders % kClockEvery != 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (options.deadline && now >= *options.deadline) return true;
    if (options.progress && now - last_progress >= options.progress_interval) {
      last_progress = now;
      options.progress({folders, found.repositories.size()});
    }
    return false;
  }

  // Looks at one folder; the subfolders worth entering go to `next`.
  void visit(const fs::path& folder, int level, std::vector<std::pair<fs::path, int>>& next) {
    ++folders;
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    bool repository = false;
    bool virtual_environment = false;
    std::vector<fs::path> children;
    for (const fs::directory_entry& entry : entries) {
      const std::string name = path_to_utf8(entry.path().filename());
      // Entries come in no set order, so subfolders may already have been collected; they are
      // dropped with `children` when the repository is recorded.
      if (name == ".git") {
        repository = true;
        break;
      }
      // The loop goes on, since a `.git` may still follow, and a repository wins over a virtual
      // environment.
      if (name == "pyvenv.cfg") {
        virtual_environment = true;
        continue;
      }
      // At the deepest level the entries are still searched for `.git`, but no subfolder is
      // queued. With depth 4, a repository at level 4 is found and one at level 5 is not.
      if (level >= options.depth || name.empty() || name.front() == '.' || name == "node_modules") {
        continue;
      }
      // Not followed: a link leads out of the folder or to a folder the scan reaches anyway.
      if (entry.is_symlink(error) || !entry.is_directory(error)) continue;
      children.push_back(entry.path());
    }
    if (repository) {
      const std::string path = path_to_utf8(folder);
      // A card's path is UTF-8 text; a name that is not cannot become one.
      if (!is_valid_utf8(path)) return;
      std::string name = last_component(path);
      found.repositories.push_back(
          {path, name.empty() ? path : std::move(name), head_branch(path)});
      return;
    }
    if (virtual_environment) return;
    for (fs::path& child : children)
      next.emplace_back(std::move(child), level + 1);
  }
};

}  // namespace

std::optional<std::string> head_branch(const std::string& worktree) {
  const auto folder = git_folder(path_from_utf8(worktree));
  if (!folder) return std::nullopt;
  constexpr std::string_view prefix = "ref: refs/heads/";
  const std::string line = first_line(*folder / "HEAD");
  // "ref: refs/heads/feature/x" gives "feature/x"; a detached HEAD holds a bare commit id and
  // fails the prefix test.
  if (line.rfind(prefix, 0) != 0 || line.size() == prefix.size()) return std::nullopt;
  std::string branch = line.substr(prefix.size());
  if (!is_valid_utf8(branch)) return std::nullopt;
  return branch;
}

Result<Discovery> discover_repositories(const std::string& folder,
                                        const DiscoveryOptions& options) {
  std::error_code error;
  fs::path root = fs::absolute(path_from_utf8(folder), error);
  if (error) return fail("无法扫描文件夹: " + os_error_text(error));
  // "/a/b/../c/" becomes "/a/c/" here, and the step below makes it "/a/c". The root folder itself
  // keeps its separator.
  root = root.lexically_normal();
  if (!root.has_filename() && root.has_parent_path() && root != root.root_path()) {
    root = root.parent_path();  // no trailing separator in the paths found
  }
  if (!fs::is_directory(root, error)) {
    // An existing path that is no folder gives false without an error, so the reason is supplied
    // here.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return fail("无法扫描文件夹: " + os_error_text(error));
  }

  Scan scan{options, {}};
  // Depth first, so the folders waiting stay few however wide the tree is.
  std::vector<std::pair<fs::path, int>> waiting{{root, 0}};
  while (!waiting.empty()) {
    // Asked only while a folder is waiting: with a limit of 3, a tree of exactly 3 folders ends
    // complete, and a fourth marks it truncated.
    if (scan.should_stop()) {
      scan.found.truncated = true;
      break;
    }
    // Moved out before the pop, because visit appends to the same vector and could reallocate it.
    auto [next, level] = std::move(waiting.back());
    waiting.pop_back();
    scan.visit(next, level, waiting);
  }
  std::sort(scan.found.repositories.begin(), scan.found.repositories.end(),
            [](const auto& a, const auto& b) { return a.path < b.path; });
  // Sent whatever the interval, so the last report carries the final counts.
  if (options.progress) options.progress({scan.folders, scan.found.repositories.size()});
  return std::move(scan.found);
}

nlohmann::json discovery_json(const Discovery& discovery) {
  nlohmann::json repositories = nlohmann::json::array();
  for (const DiscoveredRepository& repository : discovery.repositories) {
    repositories.push_back({{"path", repository.path},
                            {"name", repository.name},
                            {"branch", repository.branch ? nlohmann::json(*repository.branch)
                                                         : nlohmann::json(nullptr)}});
  }
  return {{"repositories", std::move(repositories)}, {"truncated", discovery.truncated}};
}

ScanRegistry& ScanRegistry::shared() {
  static ScanRegistry registry;
  return registry;
}

std::shared_ptr<std::atomic<bool>> ScanRegistry::start(const std::string& scan_id) {
  // Shared ownership lets the scan go on reading its flag after finish has erased the entry.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const std::lock_guard lock(mutex_);
  const auto early = std::find(early_cancels_.begin(), early_cancels_.end(), scan_id);
  if (early != early_cancels_.end()) {
    flag->store(true);
    early_cancels_.erase(early);
  }
  running_[scan_id] = flag;
  return flag;
}

// A cancel that comes after this is kept as an early one, and would stop a later scan started
// under the same id.
void ScanRegistry::finish(const std::string& scan_id) {
  const std::lock_guard lock(mutex_);
  running_.erase(scan_id);
}

void ScanRegistry::cancel(const std::string& scan_id) {
  const std::lock_guard lock(mutex_);
  if (const auto running = running_.find(scan_id); running != running_.end()) {
    running->second->store(true);
    return;
  }
  early_cancels_.push_back(scan_id);
  if (early_cancels_.size() > kEarlyCancelsKept) early_cancels_.pop_front();
}

}  // namespace velto::repos
