#include "config/config_watch.hpp"

#include <utility>
#include <vector>

#include "config/launch_record.hpp"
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
  // Launches made before the watch began are old news.
  for (const AgentLaunch& launch : read_agent_launches(launch_record_path(file_))) {
    agent_launches_seen_.insert(launch.id);
  }
  thread_ = std::thread([this] { run(); });
}

ConfigWatch::~ConfigWatch() {
  changes_->stop();
  thread_.join();
}

void ConfigWatch::run() {
  while (changes_->next_burst()) {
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

}  // namespace velto
