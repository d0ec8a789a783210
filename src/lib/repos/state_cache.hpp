#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "repos/repository_state.hpp"
#include "support/result.hpp"

namespace velto::repos {

// A window keeps the states of its last read here, so that the next window shows the cards'
// marks at once and reads them afresh behind them.
inline constexpr std::string_view kStateCacheName = "repository-states.json";

// Replaces what `folder` keeps with the readable states among `states`: only the last read's
// paths stay, so the file grows no larger than the board. The folder is made private to the user
// when it is created here, and the file is kept private to the user.
Status keep_states(const std::filesystem::path& folder,
                   const std::vector<std::pair<std::string, StateOrError>>& states);

// The states `folder` keeps for those of `paths` it has. A file that is missing, damaged, of
// another version or unreadable is only a cache: it counts as empty.
std::vector<std::pair<std::string, StateOrError>> kept_states(
    const std::filesystem::path& folder, const std::vector<std::string>& paths);

}  // namespace velto::repos
