#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "mcp/tool_support.hpp"

// The agent tools. Each tool is one entry, beside its handler in the file of its group: its
// name, its description and argument schema for tools/list, and what tools/call runs. Adding a
// tool to a group touches that file only.
namespace velto::mcp {

// Tools that only read share the freshly loaded document and answer with compact JSON text
// written straight from it: agents call them far more often than the others.
using ReadingTool = ToolText (*)(const AppConfig& document, const nlohmann::json& arguments);
// Tools that change the document edit it as the file holds it at the moment of writing, under
// the lock every Velto process writes it under; a failing tool writes nothing.
using EditingTool = ToolOutcome (*)(AppConfig& document, const nlohmann::json& arguments);
// Tools that act on the user's machine (launch a card) read the document and change nothing in it.
using ActingTool = ToolOutcome (*)(const AppConfig& document, Host& host,
                                   const nlohmann::json& arguments);

// What an argument holds, as its schema tells agents.
enum class ArgumentType { string, string_or_null, commands, integer };
inline constexpr ArgumentType kString = ArgumentType::string;
inline constexpr ArgumentType kStringOrNull = ArgumentType::string_or_null;
inline constexpr ArgumentType kCommands = ArgumentType::commands;
inline constexpr ArgumentType kInteger = ArgumentType::integer;

struct ToolArgument {
  std::string_view name;
  ArgumentType type;
  std::string_view description;
};

// What running a tool does to the user's things, as clients tell the user before they run it.
// Clients use these as hints only.
struct ToolHints {
  bool read_only = false;
  // Whether a change may undo or overwrite what the user had (not just add to it).
  bool destructive = true;
  // Whether running the tool again with the same arguments changes nothing more.
  bool idempotent = false;
  // Whether the tool reaches past the document: starts programs on the user's machine.
  bool open_world = false;
};
inline constexpr ToolHints kReadsDocument{.read_only = true, .destructive = false};

// One agent tool: it has `read`, `edit` or `act`.
struct AgentTool {
  std::string_view name;
  // A short name for people, where clients list the tools.
  std::string_view title;
  std::string_view description;
  std::vector<ToolArgument> arguments = {};
  // Arguments the schema requires, and arguments of which an agent must give at least one.
  std::vector<std::string_view> required = {};
  std::vector<std::string_view> any_of = {};
  ToolHints hints;
  // The schema of the value the tool answers with on success (tool_schemas.hpp).
  nlohmann::json output_schema;
  ReadingTool read = nullptr;
  EditingTool edit = nullptr;
  ActingTool act = nullptr;
};

// The ways to name the project a tool works on; an agent gives at least one.
inline const std::vector<std::string_view> kProjectChoice = {"projectId", "id", "projectName",
                                                             "name"};

// The groups, each in the order agents see it (project_tools.cpp, category_tools.cpp,
// repository_tools.cpp, launch_tools.cpp).
std::vector<AgentTool> project_reading_tools();
std::vector<AgentTool> category_tools();
std::vector<AgentTool> project_changing_tools();
std::vector<AgentTool> repository_tools();
std::vector<AgentTool> launch_tools();

// The tool of that name (compared byte for byte), or null.
const AgentTool* find_agent_tool(std::string_view name);
// The tools as tools/list describes them: name, title, description, argument schema, hints and
// result schema each.
nlohmann::json tool_definitions();

}  // namespace velto::mcp
