#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace velto::mcp {

// The agent server without a window: prints the URL it serves and runs until SIGINT or SIGTERM.
// Answers the process exit status.
int run_headless(const std::vector<std::uint16_t>& ports, std::ostream& out, std::ostream& err);

}  // namespace velto::mcp
