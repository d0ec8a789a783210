#pragma once

#include <cstdint>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "mcp/server.hpp"

namespace velto::testing {

// An agent server on a port of the system's choosing, served by a thread of its own, on a
// configuration folder of its own that holds `document`, if there is one, before the server
// looks at it.
class RunningServer {
 public:
  explicit RunningServer(mcp::ServerLimits limits = {}, std::string_view document = {})
      : server_(agent.host, state, {0}, limits) {
    if (!document.empty()) agent.store(document);
    EXPECT_TRUE(server_.listen());
    thread_ = std::thread([this] { server_.run(); });
  }
  ~RunningServer() {
    server_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return server_.port(); }

  AgentFolder agent;
  mcp::SharedMcpState state;

 private:
  mcp::McpServer server_;
  std::thread thread_;
};

}  // namespace velto::testing
