#pragma once

#include <string>
#include <string_view>
#include <vector>

// Windows process creation takes one command line that the child splits again. These pieces are
// plain text functions so that every platform's tests can check them.
namespace velto::launch {

// The command line for `program` and `arguments` (UTF-8): the program in quotes, then each
// argument quoted where needed so that the child's standard parser (the C runtime,
// CommandLineToArgvW) gives back exactly the same list: blanks, tabs, quotes, backslashes before
// a quote or at the end, and empty arguments included.
std::string windows_command_line(const std::string& program,
                                 const std::vector<std::string>& arguments);

// Whether `program` is the Command Prompt, cmd.exe, by name or path in any case.
bool is_command_prompt(std::string_view program);

// `line` made to reach the program cmd.exe starts unchanged: cmd.exe reads its own command line
// before passing it on, and there every '"' opens or closes a quoted stretch, so a '\"' in an
// argument leaves the stretch and an & | < > or ^ after it would split or redirect the command.
// Those characters outside a stretch get cmd.exe's escape '^', which it removes again.
std::string command_prompt_command_line(std::string_view line);

// A name without a folder or drive part, which is searched for.
bool is_bare_windows_name(std::string_view program);

// Folders a bare name is searched in, in order: Velto's own folder, the system folder, the
// Windows folder, then each entry of PATH (`path_value`, ';'-separated, quotes around an entry
// removed, empty entries skipped). The current folder is left out on purpose: a program dropped
// into whatever folder Velto was started from must not stand in for wt.exe or an editor.
std::vector<std::string> windows_search_folders(const std::string& application_folder,
                                                const std::string& system_folder,
                                                const std::string& windows_folder,
                                                std::string_view path_value);

// The files a bare name may be, in search order, with ".exe" added to a name that has no
// extension.
std::vector<std::string> windows_program_candidates(const std::string& program,
                                                    const std::vector<std::string>& folders);

}  // namespace velto::launch
