#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velto::mcp {

// What an agent client that starts its servers as programs pastes into its settings: `command`
// run with the one argument "mcp" (`velto mcp`, over standard input and output). Compact JSON
// with "command" before "args", as people write it.
std::string mcp_program_client_config_text(const std::string& command);

// The command those settings name: "velto" when an agent client looking that name up on PATH
// finds this very installation's program, else the full path of that program, which works
// wherever the client runs (a folder of a portable copy, a build started by scripts/run, an
// install whose PATH the client has not seen yet).
std::string velto_command_for_agents();

// The velto program of the running installation: the running program itself on Linux, velto.exe
// beside it on Windows (where the window is velto-window.exe). None when it cannot be found.
std::optional<std::filesystem::path> own_velto_program();

// The file a lookup of `velto` on PATH finds, as agent clients look it up (the PATH entries in
// order; ".exe" added on Windows), or none.
std::optional<std::filesystem::path> velto_on_path();

// Whether two paths name the same file, through links and other spellings.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velto::mcp
