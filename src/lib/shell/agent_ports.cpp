/*
 * Picks the agent server's ports: the two standard ones, or under automation the single port the
 * environment names.
 */
#include "shell/agent_ports.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "mcp/state.hpp"

namespace velto::shell {

std::optional<std::vector<std::uint16_t>> agent_ports(bool automation) {
  const std::vector<std::uint16_t> standard = {mcp::kFirstPort, mcp::kSecondPort};
  const char* text = automation ? std::getenv("VELTO_TEST_AGENT_PORT") : nullptr;
  if (text == nullptr) return standard;
  std::uint16_t port = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, port);
  // Text like "80x" stops early and 65536 overflows 16 bits: both give nullopt, not the standard
  // ports.
  if (error != std::errc() || stop != end || stop == text) return std::nullopt;
  return std::vector<std::uint16_t>{port};
}

}  // namespace velto::shell
