#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host.hpp"
#include "json/writer.hpp"
#include "mcp/resources.hpp"
#include "mcp/tool_support.hpp"

namespace velto::mcp {

inline constexpr int kParseError = -32700;
inline constexpr int kForbidden = -32000;
// A request the server will not take as it stands (a limit reached, a body declared as other
// than JSON), in the code the SDK servers use for such refusals.
inline constexpr int kRequestRefused = -32000;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kInternalError = -32603;
inline constexpr int kResourceNotFound = -32002;

nlohmann::json rpc_result(const nlohmann::json& id, nlohmann::json result);
nlohmann::json rpc_error(const nlohmann::json& id, int code, std::string_view message);

// A tool's outcome in the shape agents read: the value as indented text and as structured
// content, or the failure text marked as an error.
// The success is written around the value's compact text: the value is written once, and its
// indented layout is derived from that text already escaped.
void write_tool_success(velto::json::Writer& out, std::string_view structured);
nlohmann::json tool_failure(std::string_view text);

inline constexpr std::string_view kEstablishedVersion = "2025-06-18";
inline constexpr std::string_view kNewestVersion = "2025-11-25";

// The answer to initialize for the request's `params` (any value).
nlohmann::json initialize_result(const nlohmann::json& params);

// Loads the document afresh and runs the named tool on it; the value as compact text.
ToolText call_tool_text(Host& host, std::string_view name, const nlohmann::json& arguments);

// One request that carries an `id` member in, its response out. Every request stands alone:
// initialize is not required first and only chooses the revision of its own answer.
// The response is compact JSON text; handle_rpc reads it back for callers that inspect it.
// `interest` is what the client's session follows; none when the request came without a session,
// which can then read resources but not subscribe to them.
std::string answer_rpc(Host& host, const nlohmann::json& request,
                       ResourceInterest* interest = nullptr);
nlohmann::json handle_rpc(Host& host, const nlohmann::json& request,
                          ResourceInterest* interest = nullptr);

}  // namespace velto::mcp
