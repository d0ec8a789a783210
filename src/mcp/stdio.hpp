#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host.hpp"
#include "mcp/resources.hpp"

namespace velto::mcp {

// The answer to one line of the standard input/output transport: none for a notification or a
// response, and none for a blank line; a batch or a bare value is an invalid request (as over
// HTTP). The process is
// the client's one session: `interest` is what it follows.
std::optional<std::string> answer_stdio_line(Host& host, std::string_view line,
                                             ResourceInterest& interest);

// Reads one JSON-RPC message per line from `in` and writes each answer as one line to `out`,
// until `in` ends. Agent clients start `velto mcp` as a program and talk to it this way. While
// it serves, changes of the resources the client follows are written to `out` as notifications,
// each a line of its own between the answers.
void serve_stdio(Host& host, std::istream& in, std::ostream& out);

}  // namespace velto::mcp
