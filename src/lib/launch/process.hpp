#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velto::launch {

// How the creation of a child went. The launchers only need to tell "no such program" (where
// Windows Terminal falls back to a plain console) from every other failure.
struct StartResult {
  enum class Status { started, not_found, failed };
  Status status = Status::started;
  std::string message;  // for a failure: "program not found" or the system's message

  bool ok() const { return status == Status::started; }
  static StartResult started() { return {}; }
  static StartResult not_found(std::string message) {
    return {Status::not_found, std::move(message)};
  }
  static StartResult failed(std::string message) { return {Status::failed, std::move(message)}; }
};

// One process to create: a program and its separate arguments.
struct ProcessCall {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const ProcessCall&) const = default;
};

// Creates a child from `program` and its separate `arguments` (all UTF-8), with no shell in
// between, and returns as soon as the child exists. The child inherits the environment and the
// current folder, but none of Velto's standard streams (it gets the null device for input, output
// and error); it is never waited for and outlives Velto. A bare name (no folder part) is searched
// for on PATH.
using ProcessStarter = std::function<StartResult(const std::string& program,
                                                 const std::vector<std::string>& arguments)>;

StartResult start_detached(const std::string& program, const std::vector<std::string>& arguments);

// Where a bare program name is found by the search start_detached does; a name with a folder part
// is returned as it is if it names an executable file. Nothing when there is no such program.
std::optional<std::string> find_program(const std::string& program);

inline constexpr const char* kProgramNotFound = "program not found";

}  // namespace velto::launch
