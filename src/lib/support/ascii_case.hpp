#pragma once

#include <algorithm>
#include <string_view>

namespace velto {

// Letters A to Z compared without case, every other byte as it is: for protocol names, kinds and
// the command line's titles, where the standard library offers no portable Unicode folding.
inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace velto
