#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velto::fuzz {

// A broken property is a crash to libFuzzer: it keeps the input and stops the run.
inline void require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()),
               property.data());
  std::abort();
}

// The texts between NUL bytes: how targets that take several texts read their input.
inline std::vector<std::string> split_at_nul(std::string_view bytes) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t end = bytes.find('\0');
    pieces.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace velto::fuzz
