#include "mcp/headless.hpp"

#include "host.hpp"
#include "mcp/server.hpp"
#include "mcp/state.hpp"

namespace velto::mcp {

int run_headless(const std::vector<std::uint16_t>& ports, std::ostream& out, std::ostream& err) {
  WindowlessHost host;
  SharedMcpState state;
  McpServer server(host, state, ports);
  if (!server.listen()) {
    err << "velto: the agent server cannot listen: " << state.snapshot().error.value_or("") << '\n';
    return 1;
  }
  server.stop_on_termination_signals();
  // Scripts wait for this line to know the server is ready.
  out << state.snapshot().url << std::endl;
  server.run();
  return 0;
}

}  // namespace velto::mcp
