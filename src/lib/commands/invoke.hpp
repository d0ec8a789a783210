#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

#include "commands/command_table.hpp"

namespace velto {

// `velto invoke NAME [JSON-ARGS]`: one command through the table. Prints the compact result
// on `out` and returns 0, or prints the error text on `err` and returns 1.
int invoke_command(CommandContext& context, std::string_view name,
                   std::optional<std::string_view> arguments_text, std::ostream& out,
                   std::ostream& err);

}  // namespace velto
