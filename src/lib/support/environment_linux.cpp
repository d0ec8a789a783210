/*
 * Hands over environment variables and arguments as the bytes they are; only variables are checked
 * for valid UTF-8.
 */
#include <cstdlib>

#include "support/environment.hpp"
#include "support/utf8.hpp"

namespace velto {

std::optional<std::string> environment_text(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  // With argc 0 there is no name to skip, and the range stays empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace velto
