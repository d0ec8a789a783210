#include "config/config_watch.hpp"

#include <utility>

#include "config/store.hpp"

namespace velto {

Result<std::unique_ptr<ConfigWatch>> ConfigWatch::start(Host& host, Timing timing) {
  auto file = config_path(host);
  if (!file) return file.failure();
  auto changes = ConfigFileChanges::open(file.value(), timing);
  if (!changes) return changes.failure();
  // What the file holds now is the baseline: only what changes after this counts.
  (void)config_file_changed(file.value());
  return std::unique_ptr<ConfigWatch>(
      new ConfigWatch(host, std::move(file.value()), std::move(changes.value())));
}

ConfigWatch::ConfigWatch(Host& host, std::filesystem::path file,
                         std::unique_ptr<ConfigFileChanges> changes)
    : host_(host), file_(std::move(file)), changes_(std::move(changes)) {
  thread_ = std::thread([this] { run(); });
}

ConfigWatch::~ConfigWatch() {
  changes_->stop();
  thread_.join();
}

void ConfigWatch::run() {
  while (changes_->next_burst()) {
    if (config_file_changed(file_)) host_.emit(kConfigUpdatedEvent, nullptr);
  }
}

}  // namespace velto
