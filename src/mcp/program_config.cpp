/*
 * Writes the settings text for agent clients and picks the command it names, using the bare name
 * only when it leads to this installation.
 */
#include "mcp/program_config.hpp"

#include "json/writer.hpp"
#include "support/paths.hpp"

namespace velto::mcp {

std::string mcp_program_client_config_text(const std::string& command) {
  json::Writer out(json::Writer::Layout::Compact);
  out.begin_object();
  out.key("mcpServers");
  out.begin_object();
  out.key("velto");
  out.begin_object();
  out.key("command");
  out.string(command);
  out.key("args");
  out.begin_array();
  out.string("mcp");
  out.end_array();
  out.end_object();
  out.end_object();
  out.end_object();
  return out.take();
}

// If PATH finds a different velto, the full path is returned; if the own program is unknown, only
// the bare name is left.
std::string velto_command_for_agents() {
  const std::optional<std::filesystem::path> own = own_velto_program();
  if (!own) return "velto";
  const std::optional<std::filesystem::path> found = velto_on_path();
  if (found && same_file(*found, *own)) return "velto";
  return path_to_utf8(*own);
}

}  // namespace velto::mcp
