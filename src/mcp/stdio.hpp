#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host.hpp"

namespace velto::mcp {

// The answer to one line of the standard input/output transport: none for a notification, a
// response, a batch or a bare value (as over HTTP), and none for a blank line.
std::optional<std::string> answer_stdio_line(Host& host, std::string_view line);

// Reads one JSON-RPC message per line from `in` and writes each answer as one line to `out`,
// until `in` ends. Agent clients start `velto mcp` as a program and talk to it this way.
void serve_stdio(Host& host, std::istream& in, std::ostream& out);

}  // namespace velto::mcp
