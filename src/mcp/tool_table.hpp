#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/tools.hpp"

namespace velto::mcp {

// What an argument holds, as its schema tells agents.
enum class ArgumentType { string, string_or_null, commands };

struct ToolArgument {
  std::string_view name;
  ArgumentType type;
  std::string_view description;
};

// One agent tool: what tools/list tells agents about it and what tools/call runs. A tool that
// only reads has `read`, one that changes the document `change`.
struct AgentTool {
  std::string_view name;
  std::string_view description;
  std::vector<ToolArgument> arguments = {};
  // Arguments the schema requires, and arguments of which an agent must give at least one.
  std::vector<std::string_view> required = {};
  std::vector<std::string_view> any_of = {};
  ReadingTool read = nullptr;
  ChangingTool change = nullptr;
};

// Every tool, in the order agents see them.
std::span<const AgentTool> agent_tools();
// The tool of that name (compared byte for byte), or null.
const AgentTool* find_agent_tool(std::string_view name);
// The tools as tools/list describes them: name, description and argument schema each.
nlohmann::json tool_definitions();

}  // namespace velto::mcp
