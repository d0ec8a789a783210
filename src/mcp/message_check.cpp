/*
 * Starts from a null id and replaces it only for an object whose version is wrong, so a batch or a
 * bare value is answered with null.
 */
#include "mcp/message_check.hpp"

#include "json/writer.hpp"
#include "mcp/rpc.hpp"

namespace velto::mcp {

std::optional<std::string> invalid_message_answer(const nlohmann::json& message) {
  nlohmann::json id = nullptr;
  if (message.is_object()) {
    const auto version = message.find("jsonrpc");
    if (version == message.end() || *version == "2.0") return std::nullopt;
    if (const auto found = message.find("id"); found != message.end()) id = *found;
  }
  return json::write_compact(rpc_error(id, kInvalidRequest, "Invalid Request"));
}

}  // namespace velto::mcp
