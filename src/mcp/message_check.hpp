#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velto::mcp {

// The answer to a message that is no JSON-RPC 2.0 request or notification: a batch (the server
// takes one message at a time), a value that is not an object, or an object whose `jsonrpc`
// member is not "2.0". A message without `jsonrpc` passes, as clients that leave it out have
// always been served. None when the message is to be handled.
//
// The answer is an Invalid Request error (-32600) carrying the message's id when it has one,
// else null.
std::optional<std::string> invalid_message_answer(const nlohmann::json& message);

}  // namespace velto::mcp
