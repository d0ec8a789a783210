#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace velto::repos {

struct RepositoryState {
  // The checked-out branch, or the short commit when HEAD is detached; none when neither can be
  // read.
  std::optional<std::string> branch;
  bool detached = false;
  // Files that differ from the last commit: staged, unstaged and untracked (not ignored), a
  // changed submodule counting once.
  std::size_t changed = 0;
  // Counting stopped before the end: at the cap, or when the repository's time ran out.
  bool changed_capped = false;
  // Commits the branch is ahead of and behind its upstream; none without an upstream.
  std::optional<std::size_t> ahead;
  std::optional<std::size_t> behind;
};

struct StateOptions {
  std::size_t changed_cap = 1000;
  // Each repository's own limit, so that a huge working tree holds up nothing but itself.
  std::chrono::milliseconds time_per_repository{3000};
};

// A state, or why the repository could not be read (the Git library's own reason).
using StateOrError = Result<RepositoryState>;

// True when this build reads repository states (Windows builds have no Git library).
bool repository_states_available();

// Whether `path` is itself the top of a Git working tree: it holds `.git`. No search upward, so
// a repository around the folder (dotfiles in the home folder, say) does not count.
bool is_working_tree_top(const std::string& path);

// The state of the repository at `path`, none when `path` is not the top of a working tree.
// Reads only: no index written back, no lock file left.
std::optional<StateOrError> read_repository_state(const std::string& path,
                                                  const StateOptions& options = {});

// The states of the paths that are tops of working trees, read on worker threads; the paths
// that are not are left out.
std::vector<std::pair<std::string, StateOrError>> read_repository_states(
    const std::vector<std::string>& paths, const StateOptions& options = {});

nlohmann::json state_json(const StateOrError& state);
// {"states": {path: state}} as the page's command answers.
nlohmann::json states_json(const std::vector<std::pair<std::string, StateOrError>>& states);

}  // namespace velto::repos
