#pragma once

#include <nlohmann/json.hpp>

namespace velto::mcp {

// The eleven tools in the order agents see them, each with its description and argument schema.
nlohmann::json tool_definitions();

}  // namespace velto::mcp
