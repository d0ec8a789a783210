/*
 * Joins the code's own message and its decimal value, whatever the category.
 */
#include "support/os_error.hpp"

namespace velto {

std::string os_error_text(const std::error_code& code) {
  return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

}  // namespace velto
