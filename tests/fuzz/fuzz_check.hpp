#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velto::fuzz {

// A broken property is a crash to libFuzzer: it keeps the input and stops the run.
inline void require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()),
               property.data());
  std::abort();
}

}  // namespace velto::fuzz
