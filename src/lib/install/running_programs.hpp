#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/result.hpp"

// Velto's programs still running from a folder the installer is about to replace or remove: the
// window (velto-window.exe, or velto.exe showing it), and velto.exe serving agents (`velto mcp`
// started by an agent client, `velto --headless`). Windows keeps a running program's files, so
// they have to end first.
namespace velto::install {

struct RunningProgram {
  unsigned long process_id = 0;
  std::wstring path;  // the program's file
};

// velto.exe and velto-window.exe processes whose program lies in `folder`, in any spelling of
// it; processes this user may not query are not seen.
Result<std::vector<RunningProgram>> velto_programs_running_in(const std::wstring& folder);

// Asks each program's windows to close and gives those programs `grace` to end by themselves,
// then ends every one still running (an agent server has no window to close), and returns once
// all of them have gone.
Status end_programs(const std::vector<RunningProgram>& programs, std::chrono::milliseconds grace);

}  // namespace velto::install
