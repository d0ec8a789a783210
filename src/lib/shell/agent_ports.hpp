#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velto::shell {

// The agent server's ports for a window. A window under automation may be told another port
// (VELTO_TEST_AGENT_PORT; 0: any free one) so that tests never meet a Velto the user is running;
// a normal run always uses its own. Empty when the variable is not a port number.
std::optional<std::vector<std::uint16_t>> agent_ports(bool automation);

}  // namespace velto::shell
