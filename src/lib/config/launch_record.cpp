/*
 * Keeps a small JSON record of launches beside the configuration file and answers questions from
 * it. Both recording functions pass a lambda to update_record, which holds the lock file while it
 * reads, changes, trims and replaces the record; the readers take no lock and go straight through
 * read_record. The salt stored in the record goes into each digest, so a lookup matches only
 * launches noted under the salt the file holds now. Content that does not parse gives an empty
 * record and no error.
 */
#include "config/launch_record.hpp"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

#include "config/store.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "support/file_lock.hpp"
#include "support/files.hpp"
#include "support/sha256.hpp"

namespace velto {
namespace {

using nlohmann::json;

constexpr std::string_view kRecordName = "velto-launch-record.json";
constexpr std::string_view kLockName = "velto-launch-record.lock";

// The salt is 32 hex digits once update_record has written it, and empty when the file was missing
// or did not parse.
struct Record {
  std::string salt;
  std::vector<std::string> user_launches;  // digests
  std::vector<AgentLaunch> agent_launches;
};

// Wall-clock time, because the stamps are compared by other processes and after restarts, where a
// steady clock has no common origin.
std::int64_t now_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Two digits come out per byte, so random_hex(16) gives the 32 characters that update_record and
// user_has_launched expect of a salt.
std::string random_hex(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source;
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i) {
    // Only the low eight bits are used: 0xa7 becomes 'a' from the high half, then '7' from the low
    // half.
    const unsigned value = source() & 0xff;
    hex.push_back(kDigits[value >> 4]);
    hex.push_back(kDigits[value & 0xf]);
  }
  return hex;
}

// Folder and command each with their length in front, so that no two pairs share a text.
std::string launch_digest(std::string_view salt, std::string_view folder,
                          std::string_view command) {
  // Folder "/a" with command "ls" gives the salt, then "2:/a" and "2:ls" on lines of their own,
  // the lengths counted in bytes. Any change to this layout leaves the stored digests unmatched.
  std::string text(salt);
  text += '\n' + std::to_string(folder.size()) + ':';
  text += folder;
  text += '\n' + std::to_string(command.size()) + ':';
  text += command;
  return sha256_hex(text);
}

// A missing member and one of another type both give empty text, which callers take as absent.
std::string text_member(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Without an integer "at" the launch dates from the epoch, so the age limit drops it at the next
// write.
std::int64_t time_member(const json& object) {
  const auto found = object.find("at");
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// Members of the wrong kind are skipped one by one, so one bad entry costs only itself.
Record read_record(const std::filesystem::path& file) {
  Record record;
  auto bytes = read_file(file);
  if (!bytes) return record;
  auto parsed = velto::json::parse_value(bytes.value());
  if (!parsed || !parsed.value().is_object()) return record;
  const json& root = parsed.value();
  record.salt = text_member(root, "salt");
  if (const auto users = root.find("userLaunches"); users != root.end() && users->is_array()) {
    for (const json& entry : *users) {
      // A SHA-256 digest in hex has 64 characters; an entry of another length could never match
      // and would only take up a place.
      if (entry.is_string() && entry.get_ref<const std::string&>().size() == 64) {
        record.user_launches.push_back(entry.get<std::string>());
      }
    }
  }
  if (const auto agents = root.find("agentLaunches"); agents != root.end() && agents->is_array()) {
    for (const json& entry : *agents) {
      if (!entry.is_object()) continue;
      AgentLaunch launch{text_member(entry, "id"), time_member(entry),
                         text_member(entry, "projectId"), text_member(entry, "presetId")};
      // Only the id is required; a launch lacking its project or preset stays, with those texts
      // empty.
      if (!launch.id.empty()) record.agent_launches.push_back(std::move(launch));
    }
  }
  return record;
}

// Member names must agree with those read_record looks up: a renamed one would read back as
// absent, and the next write would lose its data.
std::string record_text(const Record& record) {
  json agents = json::array();
  for (const AgentLaunch& launch : record.agent_launches) {
    agents.push_back(json{{"at", launch.at},
                          {"id", launch.id},
                          {"presetId", launch.preset_id},
                          {"projectId", launch.project_id}});
  }
  return velto::json::write_compact(json{{"agentLaunches", std::move(agents)},
                                         {"salt", record.salt},
                                         {"userLaunches", record.user_launches},
                                         {"version", 1}});
}

// Reads the record under the lock, lets `change` alter it, bounds it and writes it back.
template <class Change>
Status update_record(const Host& host, Change change) {
  // config_path also creates the folder, so the lock file has somewhere to go on a first start.
  auto config_file = config_path(host);
  if (!config_file) return config_file.failure();
  const std::filesystem::path folder = config_file.value().parent_path();
  // Taken before the read: two processes starting from the same old lists would each write back a
  // record without the other's launch.
  auto lock = FileLock::acquire(folder / kLockName);
  if (!lock) return lock.failure();
  const std::filesystem::path file = folder / kRecordName;
  Record record = read_record(file);
  // A new salt makes the old digests useless, which only asks the user for launches again.
  if (record.salt.size() != 32) {
    record.salt = random_hex(16);
    // Agent launches stay, since they hold plain ids that do not depend on the salt.
    record.user_launches.clear();
  }
  const std::int64_t now = now_milliseconds();
  // Runs after the salt is settled, because record_user_launch hashes with it, and before the
  // trimming, so that the new entry counts towards the limits.
  change(record, now);

  // Both lists run from the oldest to the newest: every write appends and bounds at the front.
  auto& users = record.user_launches;
  // With 513 digests the first one goes and the 512 newest stay.
  if (users.size() > kMostUserLaunches) {
    users.erase(users.begin(), users.end() - static_cast<std::ptrdiff_t>(kMostUserLaunches));
  }
  auto& agents = record.agent_launches;
  // Every write applies this, a user launch too. An entry exactly ten minutes old stays, as does
  // one stamped ahead of the clock, whose age is negative.
  std::erase_if(agents, [&](const AgentLaunch& launch) {
    return now - launch.at > kAgentLaunchNewsMilliseconds;
  });
  if (agents.size() > kMostAgentLaunches) {
    agents.erase(agents.begin(), agents.end() - static_cast<std::ptrdiff_t>(kMostAgentLaunches));
  }

  if (Status written = replace_file(file, record_text(record)); !written) return written;
  match_permissions(file, config_file.value());
  return {};
}

}  // namespace

std::filesystem::path launch_record_path(const std::filesystem::path& config_file) {
  return config_file.parent_path() / kRecordName;
}

Status record_user_launch(const Host& host, std::string_view folder, std::string_view command) {
  return update_record(host, [&](Record& record, std::int64_t) {
    const std::string digest = launch_digest(record.salt, folder, command);
    auto& users = record.user_launches;
    // Launching again moves the digest to the end, so the front stays the least recently launched
    // and no digest takes two places.
    std::erase(users, digest);
    users.push_back(digest);
  });
}

Result<bool> user_has_launched(const Host& host, std::string_view folder,
                               std::string_view command) {
  auto config_file = config_path(host);
  if (!config_file) return config_file.failure();
  // Writers replace the record whole, so a read without the lock sees one version or the other.
  const Record record = read_record(launch_record_path(config_file.value()));
  // The same test as in update_record: without a full salt no stored digest can be trusted to
  // match, so the answer is no.
  if (record.salt.size() != 32) return false;
  const std::string digest = launch_digest(record.salt, folder, command);
  return std::find(record.user_launches.begin(), record.user_launches.end(), digest) !=
         record.user_launches.end();
}

Status record_agent_launch(const Host& host, std::string_view project_id,
                           std::string_view preset_id) {
  return update_record(host, [&](Record& record, std::int64_t now) {
    // The stamp is the same `now` the age limit is measured from, so the new launch has age zero
    // and survives its own write.
    record.agent_launches.push_back(
        {random_hex(16), now, std::string(project_id), std::string(preset_id)});
  });
}

// No age test here: launches past the news limit still come back until a write drops them.
std::vector<AgentLaunch> read_agent_launches(const std::filesystem::path& record_file) {
  return read_record(record_file).agent_launches;
}

nlohmann::json agent_launched_payload(const AppConfig& document, const AgentLaunch& launch) {
  // Starts from the answer for a removed card, which the lookups below then fill in as far as they
  // succeed.
  nlohmann::json payload{{"projectId", launch.project_id},
                         {"title", launch.project_id},
                         {"preset", ""},
                         {"command", ""}};
  const auto project =
      std::find_if(document.projects.begin(), document.projects.end(),
                   [&](const Project& candidate) { return candidate.id == launch.project_id; });
  if (project == document.projects.end()) return payload;
  payload["title"] = project->title;
  // The loop runs to the end, so if presets share an id the last one decides.
  for (const LaunchPreset& preset : project->presets) {
    if (preset.id != launch.preset_id) continue;
    payload["preset"] = preset.name;
    payload["command"] = preset.command;
  }
  return payload;
}

}  // namespace velto
