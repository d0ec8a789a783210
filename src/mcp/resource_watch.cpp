#include "mcp/resource_watch.hpp"

#include <chrono>

#include "config/store.hpp"

namespace velto::mcp {
namespace {

// Editors write a file in several steps (truncate, write, rename): the look waits until the
// folder has been quiet this long, but never longer than the second figure.
constexpr std::chrono::milliseconds kQuiet{20};
constexpr std::chrono::milliseconds kLongest{200};

}  // namespace

Result<std::unique_ptr<ResourceWatch>> ResourceWatch::start(Host& host, Listener listener) {
  auto file = config_path(host);
  if (!file) return file.failure();
  auto changes = FolderChanges::open();
  if (!changes) return changes.failure();
  if (Status watched = changes.value()->watch(file.value().parent_path()); !watched) {
    return watched.failure();
  }
  return std::unique_ptr<ResourceWatch>(
      new ResourceWatch(host, std::move(listener), std::move(changes.value())));
}

ResourceWatch::ResourceWatch(Host& host, Listener listener, std::unique_ptr<FolderChanges> changes)
    : host_(host), listener_(std::move(listener)), changes_(std::move(changes)) {
  // What the file holds now is the baseline: only what changes after this is news.
  if (auto document = load_shared_config(host_)) last_ = resource_texts(*document.value());
  thread_ = std::thread([this] { run(); });
}

ResourceWatch::~ResourceWatch() {
  changes_->stop();
  thread_.join();
}

void ResourceWatch::check() {
  const std::lock_guard lock(mutex_);
  // A file caught half-written, or broken by hand, changes nothing yet: the next look tells.
  auto document = load_shared_config(host_);
  if (!document) return;
  ResourceTexts now = resource_texts(*document.value());
  const ResourceChange change = compare_resources(last_, now);
  last_ = std::move(now);
  if (!change.empty()) listener_(change);
}

void ResourceWatch::run() {
  using Clock = std::chrono::steady_clock;
  using Wait = FolderChanges::Wait;
  for (;;) {
    if (changes_->wait(std::chrono::milliseconds(-1)) == Wait::Stopped) return;
    const auto last_moment = Clock::now() + kLongest;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(last_moment - Clock::now());
      if (left.count() <= 0) break;
      const Wait wait = changes_->wait(std::min(kQuiet, left));
      if (wait == Wait::Stopped) return;
      if (wait == Wait::TimedOut) break;
    }
    check();
  }
}

}  // namespace velto::mcp
