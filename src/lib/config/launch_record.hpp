#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "support/result.hpp"

// The launch record, kept beside the configuration file and shared by every Velto process (the
// window, `velto run`, `velto mcp`, the headless server). It answers two questions:
// - Has the user launched this command in this folder from Velto before? Agents may launch only
//   what the user has. Each launch is kept as a salted SHA-256 digest of folder and command, so
//   the record tells nothing the configuration file does not (not even commands since removed
//   from it); at most kMostUserLaunches are kept, the least recently launched going first.
// - Which launches did agents make lately? Each names the card and preset only, by id; the window
//   watches the record and tells the page, whichever process the agent spoke to.
// Writers merge under a lock file, then replace the record whole, so no process loses another's
// launch. A record that cannot be read counts as empty: agents then need the user's launch again,
// never the other way round.
namespace velto {

inline constexpr std::size_t kMostUserLaunches = 512;
inline constexpr std::size_t kMostAgentLaunches = 16;
// Agent launches are news for this long; older ones are dropped on the next write.
inline constexpr std::int64_t kAgentLaunchNewsMilliseconds = 10 * 60 * 1000;

// `velto-launch-record.json` in the folder of `config_file`.
std::filesystem::path launch_record_path(const std::filesystem::path& config_file);

// Notes that the user launched `command` in `folder` (both exactly as passed to the terminal).
Status record_user_launch(const Host& host, std::string_view folder, std::string_view command);
// Whether the user has launched `command` in `folder` from Velto.
Result<bool> user_has_launched(const Host& host, std::string_view folder, std::string_view command);

struct AgentLaunch {
  std::string id;       // random, unique to this launch
  std::int64_t at = 0;  // milliseconds since the epoch
  std::string project_id;
  std::string preset_id;
};

// Notes that an agent launched the card's preset.
Status record_agent_launch(const Host& host, std::string_view project_id,
                           std::string_view preset_id);
// The agent launches the record at `record_file` holds; none when it cannot be read.
std::vector<AgentLaunch> read_agent_launches(const std::filesystem::path& record_file);

// The `velto-agent-launched` payload for a launch, the card and preset looked up in the document
// as it is now: {"projectId", "title", "preset", "command"}. A card or preset removed since
// leaves the texts it had empty, the title then falling back to the card's id.
nlohmann::json agent_launched_payload(const AppConfig& document, const AgentLaunch& launch);

}  // namespace velto
