/*
 * Reads the number as an errno value by giving it the generic category, then leaves the wording to
 * the std::error_code overload.
 */
#include "support/os_error.hpp"

namespace velto {

std::string os_error_text(int errno_value) {
  return os_error_text(std::error_code(errno_value, std::generic_category()));
}

}  // namespace velto
