// Debian has no libgit2 for mingw-w64, and running git.exe in its place is not an option: the
// Windows build reads no repository states.
#include "repos/repository_state.hpp"

namespace velto::repos {

bool repository_states_available() {
  return false;
}

std::optional<StateOrError> read_repository_state(const std::string&, const StateOptions&) {
  return std::nullopt;
}

std::vector<std::pair<std::string, StateOrError>> read_repository_states(
    const std::vector<std::string>&, const StateOptions&) {
  return {};
}

}  // namespace velto::repos
