#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// How a launch reaches a Linux terminal, as plain text functions: the arguments are the whole
// safety story (folder and command must stay data), so they can be checked without starting
// anything.
namespace velto::launch {

// The terminals Velto knows by name, in the order tried when the desktop names none.
inline constexpr std::array<std::string_view, 8> kKnownTerminals = {
    "gnome-terminal", "konsole", "xfce4-terminal", "kitty",
    "alacritty",      "wezterm", "foot",           "xterm"};

// The script /bin/sh runs inside the terminal, with the folder, the command and the user's shell
// as $1, $2 and $3.
std::string_view launch_script();

// The arguments for a terminal known as `terminal` (a name of kKnownTerminals; anything else,
// the empty name included, gets the -e form of xterm and x-terminal-emulator): the terminal's own
// working-folder option where it has one, then the script run by /bin/sh with `dir`, `command`
// and `shell` as separate arguments.
std::vector<std::string> terminal_arguments(std::string_view terminal, const std::string& dir,
                                            const std::string& command, const std::string& shell);

}  // namespace velto::launch
