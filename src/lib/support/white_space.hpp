#pragma once

#include <string_view>

namespace velto {

// White space as Unicode defines it (ASCII blanks and line ends, no-break and ideographic spaces
// and the other White_Space characters), read from UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Empty or only white space: the test that rejects a command nobody could mean to run.
inline bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

}  // namespace velto
