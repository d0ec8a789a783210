#pragma once

#include <string>

#include "config/document.hpp"
#include "support/result.hpp"

namespace velto::launch {

// Runs `command` in a new terminal window whose current folder is `dir`; the window stays open
// with an interactive shell after the command ends. Returns once the terminal is started; on
// Linux after watching it for half a second, so that a terminal that cannot run is reported
// (it may block that long: callers on a window's main loop run it on a worker).
// Errors: "启动命令为空" for a blank command, otherwise the platform's texts (a Chinese prefix
// naming what could not be opened, then the reason).
Status run_in_terminal(const TerminalConfig& terminal, const std::string& dir,
                       const std::string& command);

}  // namespace velto::launch
