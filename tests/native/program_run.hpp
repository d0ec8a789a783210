#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::testing {

// What a finished program printed and how it ended.
struct ProgramOutcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args`, its configuration folder under `config_home` and, when given, in
// `current_folder`, and reads its output until it closes: a program it started that kept the
// output would hold the answer back.
ProgramOutcome run_program(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::filesystem::path& config_home,
    const std::optional<std::filesystem::path>& current_folder = std::nullopt);

}  // namespace velto::testing
