#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velto::mcp {

inline constexpr std::uint16_t kFirstPort = 52501;
inline constexpr std::uint16_t kSecondPort = 52502;

// The agent server's status as the window shows it.
struct McpState {
  std::string name;
  bool available = false;
  std::string address;
  std::string url;
  nlohmann::json config_json;
  std::optional<std::string> error;
  bool operator==(const McpState&) const = default;
};

std::string mcp_url(std::uint16_t port);
// What an agent client pastes into its settings to reach the server on `port`.
nlohmann::json mcp_client_config(std::uint16_t port);
// Before the server has bound a port: not available, addressed at the first port, no error.
McpState default_mcp_state();
// Compact JSON with the members in field order.
std::string mcp_state_text(const McpState& state);

// One record shared by the window's commands and the server thread.
class SharedMcpState {
 public:
  McpState snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void replace(McpState state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }

 private:
  mutable std::mutex mutex_;
  McpState state_ = default_mcp_state();
};

}  // namespace velto::mcp
