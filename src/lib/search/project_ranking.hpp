#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "config/document.hpp"

namespace velto::search {

// The cards a query finds, as indices into `config.projects`, best first, by the rule the window's
// palette follows too (docs/project-ranking.md): letters of the query in order in the title,
// folder name, category, preset names or path, word starts and runs ranked higher; equal scores
// by most recent use, then board order. An empty query lists every card by recent use.
std::vector<std::size_t> rank_projects(const AppConfig& config, std::string_view query);

// The last part of a path after `/` or `\`, trailing separators ignored.
std::string_view folder_name(std::string_view path);

}  // namespace velto::search
