/*
 * Builds the server's address, client configuration and initial status, and writes a status out as
 * JSON. The URL and the configuration both come from mcp_url, so they agree on the port.
 */
#include "mcp/state.hpp"

#include "json/writer.hpp"

namespace velto::mcp {

std::string mcp_url(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/mcp";
}

nlohmann::json mcp_client_config(std::uint16_t port) {
  return {{"mcpServers", {{"velto", {{"type", "streamable-http"}, {"url", mcp_url(port)}}}}}};
}

McpState default_mcp_state() {
  // Positional initialisation: the values must follow the field order of McpState.
  return McpState{"VELTO MCP",
                  false,
                  "localhost:" + std::to_string(kFirstPort),
                  mcp_url(kFirstPort),
                  mcp_client_config(kFirstPort),
                  std::nullopt};
}

std::string mcp_state_text(const McpState& state) {
  json::Writer out(json::Writer::Layout::Compact);
  out.begin_object();
  out.key("name");
  out.string(state.name);
  out.key("available");
  out.boolean(state.available);
  out.key("address");
  out.string(state.address);
  out.key("url");
  out.string(state.url);
  out.key("configJson");
  out.value(state.config_json);
  out.key("error");
  // The error key is always written, with null when there is no error, so readers find the same
  // six keys.
  if (state.error) {
    out.string(*state.error);
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

}  // namespace velto::mcp
