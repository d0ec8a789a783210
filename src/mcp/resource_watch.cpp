#include "mcp/resource_watch.hpp"

#include <chrono>

#include "config/store.hpp"

namespace velto::mcp {
namespace {

// Editors write a file in several steps (truncate, write, rename): the look waits until the
// folder has been quiet a moment, but not long, as agents wait for the news.
constexpr ConfigFileChanges::Timing kTiming{.quiet = std::chrono::milliseconds(20),
                                            .longest = std::chrono::milliseconds(200)};

}  // namespace

Result<std::unique_ptr<ResourceWatch>> ResourceWatch::start(Host& host, Listener listener) {
  auto file = config_path(host);
  if (!file) return file.failure();
  auto changes = ConfigFileChanges::open(file.value(), kTiming);
  if (!changes) return changes.failure();
  return std::unique_ptr<ResourceWatch>(
      new ResourceWatch(host, std::move(listener), std::move(changes.value())));
}

ResourceWatch::ResourceWatch(Host& host, Listener listener,
                             std::unique_ptr<ConfigFileChanges> changes)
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
  while (changes_->next_burst())
    check();
}

}  // namespace velto::mcp
