#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "launch/process.hpp"

// Starting a program on Linux and watching its first moments, for a launcher that must tell a
// program that could not get going from one that runs.
namespace velto::launch {

struct WatchedCall {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // "NAME=value", set for this program only
};

// Starts the program as start_detached does, then watches it for `watch`: one that ends within
// that time with a failure status or by a signal is reported as failed, with error_line of what
// it wrote to its error output (else its status); one that is still running, or that ends with
// success (a client that handed its window to a server), is started. Blocks for up to `watch`.
StartResult start_watched(const WatchedCall& call, std::chrono::milliseconds watch);

// The line of a failed program's error output that says why: the first that calls itself an
// error, else the first that reads as a failure ("cannot …"), else the first that is not only
// information ("info: …"), else the first. Escape sequences and
// control characters are taken out, bytes that are not UTF-8 become '?', and a long line is cut
// to about 300 bytes. Empty when the output holds no text.
std::string error_line(std::string_view error_output);

}  // namespace velto::launch
