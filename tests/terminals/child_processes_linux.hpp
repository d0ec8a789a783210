#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace velto::testing {

// The descriptor on which a program started by start_and_read_line reports that it is ready.
inline constexpr int kReadyFd = 3;

// Starts `argv` (no shell, searched on PATH) with the null device for input and its output and
// error appended to `log`. The failure names the program when it cannot be run.
Result<pid_t> start_program(const std::vector<std::string>& argv, const std::filesystem::path& log);

struct ReadyProgram {
  pid_t pid = -1;
  std::string line;  // what it wrote on kReadyFd, without the line end
};

// As start_program, for a server that writes one line on descriptor kReadyFd once it accepts
// clients (Xvfb's display number, dbus-daemon's address). Fails, and ends the program, when no
// line comes within `timeout`.
Result<ReadyProgram> start_and_read_line(const std::vector<std::string>& argv,
                                         const std::filesystem::path& log,
                                         std::chrono::milliseconds timeout);

// Every process below this one, however deep, except those in `except` and their own: with this
// process a child subreaper, everything it started, directly or through a double fork, stays
// below it.
std::set<pid_t> descendants(const std::set<pid_t>& except = {});

// One line for a failure message: the process's id, name and arguments.
std::string describe_process(pid_t pid);

// Ends every descendant except those in `keep` (and their own descendants): SIGTERM, SIGKILL
// for what is left after `grace`, reaping them all.
void end_descendants(const std::set<pid_t>& keep, std::chrono::milliseconds grace);

// Ends one child: SIGTERM, then SIGKILL after `grace`; reaps it.
void end_child(pid_t pid, std::chrono::milliseconds grace);

// Reaps every child that has ended; never waits.
void reap_ended_children();

}  // namespace velto::testing
