/*
 * Tells whether a folder holds `.git` and turns repository states, or the reasons they could not
 * be read, into JSON.
 */
#include "repos/repository_state.hpp"

#include <filesystem>
#include <system_error>

#include "support/paths.hpp"

namespace velto::repos {

bool is_working_tree_top(const std::string& path) {
  std::error_code error;
  // The link itself is looked at, not its target, so a `.git` file, folder or even dangling link
  // counts.
  return std::filesystem::exists(
      std::filesystem::symlink_status(path_from_utf8(path) / ".git", error));
}

nlohmann::json state_json(const StateOrError& state) {
  // A failed read has "error" as its only key, so a reader must test for it before the others.
  if (!state) return {{"error", state.error()}};
  const RepositoryState& value = state.value();
  const auto optional_count = [](const std::optional<std::size_t>& count) {
    return count ? nlohmann::json(*count) : nlohmann::json(nullptr);
  };
  return {{"branch", value.branch ? nlohmann::json(*value.branch) : nlohmann::json(nullptr)},
          {"detached", value.detached},
          {"changed", value.changed},
          {"changedCapped", value.changed_capped},
          {"ahead", optional_count(value.ahead)},
          {"behind", optional_count(value.behind)}};
}

nlohmann::json states_json(const std::vector<std::pair<std::string, StateOrError>>& states) {
  nlohmann::json by_path = nlohmann::json::object();
  // If a path occurs twice, the later state replaces the earlier.
  for (const auto& [path, state] : states)
    by_path[path] = state_json(state);
  return {{"states", std::move(by_path)}};
}

}  // namespace velto::repos
