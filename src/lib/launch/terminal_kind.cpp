/*
 * Compares the trimmed `kind` with `name`, which is not trimmed and must carry no outer blanks.
 */
#include "launch/terminal_kind.hpp"

#include "support/ascii_case.hpp"
#include "support/white_space.hpp"

namespace velto::launch {

bool terminal_kind_is(std::string_view kind, std::string_view name) {
  return equal_ignoring_ascii_case(trim_white_space(kind), name);
}

}  // namespace velto::launch
