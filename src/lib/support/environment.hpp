#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// An environment variable as UTF-8 text; none when it is unset or not valid Unicode.
std::optional<std::string> environment_text(std::string_view name);

// The program's arguments after its name, as UTF-8 text: argv on Linux; on Windows read from the
// UTF-16 command line instead, as argv holds them in the ANSI code page, where a folder named in
// another script becomes question marks.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velto
