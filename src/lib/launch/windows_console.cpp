/*
 * Opens a command in a Windows console, first through Windows Terminal and, only when that program
 * is not found, through PowerShell's Start-Process. The builders return plain program and argument
 * lists, and the starter passed in does the launching. Each route escapes folder and command for
 * the program that reads them first; quoting for the Windows command line is left to the starter.
 */
#include "launch/windows_console.hpp"

#include "launch/terminal_kind.hpp"
#include "support/white_space.hpp"

namespace velto::launch {

// Every kind other than "powershell", blank or unknown ones included, gets the Command Prompt, so
// no kind is an error.
WindowsShell windows_shell_for(std::string_view kind) {
  return terminal_kind_is(kind, "powershell") ? WindowsShell::powershell
                                              : WindowsShell::command_prompt;
}

// Gives only the inside of a single-quoted literal: it's becomes it''s, and the caller must put
// the outer quotes around it.
std::string quote_for_powershell(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted;
}

std::string escape_for_windows_terminal(std::string_view text) {
  // Only ';' is taken: Windows Terminal turns each '\;' back into ';' and leaves every other
  // backslash alone, so a '\' already before a ';' stays as it was.
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == ';') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

ProcessCall windows_terminal_call(WindowsShell shell, const std::string& dir,
                                  const std::string& command) {
  // Both texts need this, since a bare ';' would end the wt.exe command and begin another: a;b is
  // passed as a\;b.
  std::string folder = escape_for_windows_terminal(dir);
  std::string line = escape_for_windows_terminal(command);
  if (shell == WindowsShell::powershell) {
    return {"wt.exe",
            {"-d", std::move(folder), "powershell.exe", "-NoExit", "-NoProfile", "-ExecutionPolicy",
             "Bypass", "-Command", std::move(line)}};
  }
  // /K, like -NoExit above, keeps the shell open once the command has ended.
  return {"wt.exe", {"-d", std::move(folder), "cmd.exe", "/K", std::move(line)}};
}

std::string console_fallback_script(WindowsShell shell, const std::string& dir,
                                    const std::string& command) {
  // Inside single quotes PowerShell expands no $ or backtick, so doubling the quotes is enough to
  // keep folder and command from ending their literals.
  const std::string folder = quote_for_powershell(dir);
  const std::string text = quote_for_powershell(command);
  if (shell == WindowsShell::powershell) {
    return "Start-Process -FilePath 'powershell.exe' -WorkingDirectory '" + folder +
           "' -ArgumentList @('-NoExit', '-NoProfile', '-ExecutionPolicy', 'Bypass', "
           "'-Command', '" +
           text + "')";
  }
  return "Start-Process -FilePath 'cmd.exe' -WorkingDirectory '" + folder +
         "' -ArgumentList @('/K', '" + text + "')";
}

ProcessCall console_fallback_call(WindowsShell shell, const std::string& dir,
                                  const std::string& command) {
  std::string script = console_fallback_script(shell, dir, command);
  if (shell == WindowsShell::powershell) {
    return {"powershell.exe",
            {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", std::move(script)}};
  }
  // With cmd.exe as the program, start_detached also runs the line through
  // command_prompt_command_line, so the script must not carry cmd.exe escapes already.
  return {"cmd.exe",
          {"/C", "powershell.exe", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
           std::move(script)}};
}

Status run_in_windows_console(const TerminalConfig& terminal, const std::string& dir,
                              const std::string& command, const ProcessStarter& start) {
  if (is_blank(command)) return fail("启动命令为空");
  const WindowsShell shell = windows_shell_for(terminal.kind);
  const ProcessCall tab = windows_terminal_call(shell, dir, command);
  const StartResult opened = start(tab.program, tab.arguments);
  if (opened.ok()) return {};
  // Only a missing wt.exe leads to the fallback; any other failure is returned with its own
  // message and no second start is tried.
  if (opened.status != StartResult::Status::not_found) {
    return fail("无法打开 Windows Terminal: " + opened.message);
  }
  const ProcessCall console = console_fallback_call(shell, dir, command);
  const StartResult fallback = start(console.program, console.arguments);
  if (fallback.ok()) return {};
  return fail(
      (shell == WindowsShell::powershell ? "无法打开 PowerShell: " : "无法打开命令提示符: ") +
      fallback.message);
}

}  // namespace velto::launch
