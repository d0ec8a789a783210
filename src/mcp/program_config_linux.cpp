/*
 * Finds the running program through /proc and the other one through a PATH search, reporting
 * failures as none or false.
 */
#include <system_error>

#include "launch/process.hpp"
#include "mcp/program_config.hpp"

namespace velto::mcp {

std::optional<std::filesystem::path> own_velto_program() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program;
}

std::optional<std::filesystem::path> velto_on_path() {
  const std::optional<std::string> found = launch::find_program("velto");
  if (!found) return std::nullopt;
  return std::filesystem::path(*found);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // The error_code overload keeps a missing file from throwing; it then counts as not the same.
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace velto::mcp
