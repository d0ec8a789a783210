#include "support/path_name.hpp"

namespace velto {

std::string last_component(const std::string& path) {
#ifdef _WIN32
  auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  std::size_t begin = 0;
  if (path.size() >= 2 && path[1] == ':') begin = 2;  // drive prefix
#else
  auto is_separator = [](char c) { return c == '/'; };
  std::size_t begin = 0;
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
