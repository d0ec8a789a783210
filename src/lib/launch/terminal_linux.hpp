#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a launch reaches a Linux terminal, as plain text functions: the arguments are the whole
// safety story (folder and command must stay data), so they can be checked without starting
// anything.
namespace velto::launch {

// How a terminal takes the program it is to run.
enum class ProgramForm {
  separate,    // the program and each of its arguments as arguments of their own
  glib_text,   // one text that the terminal splits by GLib's shell-like rules (no expansion)
  shell_text,  // one text that the terminal hands to `$SHELL -c`
};

struct KnownTerminal {
  std::string_view name;        // the program's file name
  std::string_view subcommand;  // a word that comes first, or empty
  // The working-folder option, joined with the folder ("--working-directory="); empty where
  // the terminal has none or one that refuses to start on a folder that does not exist, which
  // the launch script reports in the window instead.
  std::string_view folder_option;
  // The option after which the program follows; empty where the first argument that is no
  // option starts it.
  std::string_view program_option;
  ProgramForm form = ProgramForm::separate;
  bool needs_wayland = false;
};

// The terminals Velto knows by name, in the order tried when the desktop names none.
std::span<const KnownTerminal> known_terminals();

// The script /bin/sh runs inside the terminal, with the folder, the command and the user's shell
// as $1, $2 and $3.
std::string_view launch_script();

struct TerminalCall {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // "NAME=value" for the terminal only
};

// How to start the terminal named `terminal` (a name of known_terminals(); anything else, the
// empty name included, gets the -e form of xterm and x-terminal-emulator) so that it runs the
// launch script by /bin/sh with `dir`, `command` and `shell` as separate arguments, in its own
// working-folder option where it has a usable one.
TerminalCall terminal_call(std::string_view terminal, const std::string& dir,
                           const std::string& command, const std::string& shell);

}  // namespace velto::launch
