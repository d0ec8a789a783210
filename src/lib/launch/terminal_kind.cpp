#include "launch/terminal_kind.hpp"

#include "support/white_space.hpp"

namespace velto::launch {

bool terminal_kind_is(std::string_view kind, std::string_view name) {
  const std::string_view trimmed = trim_white_space(kind);
  if (trimmed.size() != name.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (lower(trimmed[i]) != lower(name[i])) return false;
  }
  return true;
}

}  // namespace velto::launch
