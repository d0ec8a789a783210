#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host.hpp"
#include "mcp/sessions.hpp"
#include "mcp/state.hpp"

namespace velto::mcp {

// Bounds that keep one misbehaving client from starving the others, or from growing the server.
struct ServerLimits {
  std::size_t body_limit = 4 * 1024 * 1024;
  // How long a connection may take to send a request, read an answer, or sit idle between
  // requests before it is closed.
  std::chrono::milliseconds idle_timeout{10'000};
  // Connections that send requests; further clients wait in the listen queue until one closes.
  std::size_t max_connections = 64;
  // Event streams (GET /mcp) are counted apart, so that open streams never keep a request
  // waiting. A client needs one; a few more let it open a new one before the server has seen
  // the old one go. Beyond these, a stream is refused with a JSON-RPC error.
  std::size_t max_streams = 32;
  std::size_t max_streams_per_session = 4;
  // How far a stream's client may fall behind, and what each session keeps for one that resumes.
  EventLimits events;
  // A stream whose client has taken nothing of a write for this long is closed: long enough for
  // a client that is busy for a moment, short enough that a stuck one gives its place back.
  std::chrono::milliseconds stream_stall_limit{30'000};
};

// The agent server on 127.0.0.1: one thread runs it and answers every connection; it reads
// requests from many connections at once. The JSON-RPC requests and session ends are handled one
// at a time in the order they arrive, on a worker thread of their own, so that a tool waiting
// for the configuration's lock holds up neither /health nor the event streams.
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
