#include "support/path_name.hpp"

#include <algorithm>
#include <string_view>

namespace velto {
namespace {

#ifdef _WIN32
// Where a Windows path's prefix ends, and whether it is verbatim (\\?\), where only '\'
// separates and nothing is normalised. The prefix is part of the root: "C:", "\\server\share",
// "\\?\C:", "\\?\UNC\server\share", "\\.\device".
struct WindowsPrefix {
  std::size_t length = 0;
  bool verbatim = false;
};

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The end of the component starting at `from`, for the separators in use.
std::size_t component_end(std::string_view path, std::size_t from, bool verbatim) {
  while (from < path.size() && !(path[from] == '\\' || (!verbatim && path[from] == '/')))
    ++from;
  return from;
}

WindowsPrefix windows_prefix(std::string_view path) {
  if (path.starts_with(R"(\\?\)")) {
    constexpr std::size_t start = 4;
    std::string_view rest = path.substr(start);
    if (rest.size() >= 4 && (rest.substr(0, 4) == R"(UNC\)")) {
      const std::size_t server_end = component_end(path, start + 4, true);
      const std::size_t share_end =
          component_end(path, std::min(server_end + 1, path.size()), true);
      return {share_end, true};
    }
    if (rest.size() >= 2 && rest[1] == ':') return {start + 2, true};
    return {component_end(path, start, true), true};
  }
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '.' &&
      is_separator(path[3])) {
    return {component_end(path, 4, false), false};
  }
  if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
      !is_separator(path[2])) {
    const std::size_t server_end = component_end(path, 2, false);
    if (server_end == path.size()) return {server_end, false};
    return {component_end(path, server_end + 1, false), false};
  }
  if (path.size() >= 2 && path[1] == ':') return {2, false};
  return {};
}
#endif

}  // namespace

std::string last_component(const std::string& path) {
#ifdef _WIN32
  const WindowsPrefix prefix = windows_prefix(path);
  const std::size_t begin = prefix.length;
  const bool verbatim = prefix.verbatim;
  auto is_separator = [verbatim](char c) { return c == '\\' || (!verbatim && c == '/'); };
#else
  auto is_separator = [](char c) { return c == '/'; };
  const std::size_t begin = 0;
#endif
  std::string last;
  bool first = true;
  std::size_t i = begin;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i]))
      ++i;
    const std::size_t start = i;
    while (i < path.size() && !is_separator(path[i]))
      ++i;
    if (start == i) break;
    std::string component = path.substr(start, i - start);
    // "." names nothing of its own except as the very first component of a relative path.
    const bool leading_current = component == "." && first && start == begin;
    first = false;
    if (component == "." && !leading_current) continue;
    last = component;
  }
  if (last == "." || last == "..") return {};
  return last;
}

}  // namespace velto
