/*
 * Passes each launch to run_in_windows_console with start_detached as its starter, so success
 * means only that a process was created.
 */
#include "launch/terminal.hpp"
#include "launch/windows_console.hpp"

namespace velto::launch {

Status run_in_terminal(const TerminalConfig& terminal, const std::string& dir,
                       const std::string& command) {
  return run_in_windows_console(terminal, dir, command, start_detached);
}

}  // namespace velto::launch
