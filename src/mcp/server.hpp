#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host.hpp"
#include "mcp/state.hpp"

namespace velto::mcp {

// Bounds that keep one misbehaving client from starving the others.
struct ServerLimits {
  std::size_t body_limit = 4 * 1024 * 1024;
  // How long a connection may take to send a request, read an answer, or sit idle between
  // requests before it is closed.
  std::chrono::milliseconds idle_timeout{10'000};
  // Further clients wait in the listen queue until a connection closes.
  std::size_t max_connections = 64;
};

// The agent server on 127.0.0.1: one thread runs it; it reads requests from many connections
// at once but handles them one at a time, each with its answer written before the next.
class McpServer {
 public:
  // Port 0 lets the system choose a free port.
  McpServer(Host& host, SharedMcpState& state, std::vector<std::uint16_t> ports,
            ServerLimits limits = {});
  ~McpServer();
  McpServer(const McpServer&) = delete;
  McpServer& operator=(const McpServer&) = delete;

  // Listens on the first candidate port that can be bound and records the outcome in the
  // shared state: true when listening. On failure the state carries the last error.
  bool listen();
  std::uint16_t port() const;

  // Ends run() when the process is asked to stop (SIGINT, SIGTERM). Call before run().
  void stop_on_termination_signals();
  // Serves requests on the calling thread until stop().
  void run();
  // Safe from any thread.
  void stop();

  struct Impl;  // the connections' side of the server lives with them

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts the shipped agent server on its own detached thread, once per process: a second call
// while a server thread exists does nothing. Never blocks. When no port can be bound, the state
// says why and a later call may try again.
void start_mcp_server(std::shared_ptr<Host> host, std::shared_ptr<SharedMcpState> state,
                      std::vector<std::uint16_t> ports = {kFirstPort, kSecondPort});

}  // namespace velto::mcp
