#pragma once

#include <string>
#include <string_view>

#include "config/document.hpp"
#include "launch/process.hpp"
#include "support/result.hpp"

// How a launch command reaches a terminal on Windows: Windows Terminal with a PowerShell or
// Command Prompt tab, else a console window opened through PowerShell's Start-Process. Kept
// apart from process creation so that every platform can check it.
namespace velto::launch {

enum class WindowsShell { powershell, command_prompt };

// "powershell" in any case, blanks around it ignored, picks PowerShell; every other kind the
// Command Prompt.
WindowsShell windows_shell_for(std::string_view kind);

// The text inside a single-quoted PowerShell literal: each ' doubled.
std::string quote_for_powershell(std::string_view text);

// `text` as one argument of wt.exe: Windows Terminal splits its whole argument list into several
// commands at every ';', quoted or not, unless it is written '\;', which it reads back as ';'.
std::string escape_for_windows_terminal(std::string_view text);

// wt.exe's arguments for a tab in `dir` running `command`, both escaped for Windows Terminal.
ProcessCall windows_terminal_call(WindowsShell shell, const std::string& dir,
                                  const std::string& command);
// The PowerShell script that opens a console window in `dir` running `command`.
std::string console_fallback_script(WindowsShell shell, const std::string& dir,
                                    const std::string& command);
ProcessCall console_fallback_call(WindowsShell shell, const std::string& dir,
                                  const std::string& command);

// Tries Windows Terminal, and only when it is not installed the console fallback.
Status run_in_windows_console(const TerminalConfig& terminal, const std::string& dir,
                              const std::string& command, const ProcessStarter& start);

}  // namespace velto::launch
