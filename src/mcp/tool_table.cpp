/*
 * Joins the tool groups into one table, from which tools are looked up by name and described for
 * tools/list. tool_table builds the table on first use and keeps it unchanged, so the lookup and
 * the definitions see the same entries in the same order. tool_definitions turns each entry's
 * arguments, requirements and hints into JSON through the schema helpers.
 */
#include "mcp/tool_table.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

// The order agents see, which they may rely on: the project queries, the category tools, the
// project changes, the repository queries, then launching.
const std::vector<AgentTool>& tool_table() {
  // A local static is initialised once, even when threads race to the first call. The vector is
  // not changed afterwards, so the pointers find_agent_tool returns stay valid while the program
  // runs.
  static const std::vector<AgentTool> tools = [] {
    std::vector<AgentTool> all = project_reading_tools();
    // The order of this list is the order agents see; a new group takes its place here.
    for (auto group :
         {category_tools(), project_changing_tools(), repository_tools(), launch_tools()}) {
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return tools;
}

json command_items() {
  return json{
      {"type", "object"},
      {"properties",
       {{"name", {{"type", "string"}, {"description", "Command name, for example Start."}}},
        {"command",
         {{"type", "string"}, {"description", "Executable command, for example ./start.sh."}}}}},
      {"required", json::array({"command"})},
      {"additionalProperties", false}};
}

json argument_schema(const ToolArgument& argument) {
  json schema{{"description", argument.description}};
  switch (argument.type) {
    case ArgumentType::string:
      schema["type"] = "string";
      break;
    case ArgumentType::string_or_null:
      schema["type"] = json::array({"string", "null"});
      break;
    // An array needs the shape of its elements too; parse_commands reads the same two members, and
    // fills in a name when it is left out.
    case ArgumentType::commands:
      schema["type"] = "array";
      schema["items"] = command_items();
      break;
    case ArgumentType::integer:
      schema["type"] = "integer";
      break;
  }
  return schema;
}

// `required` and `anyOf` appear only when they name something.
json input_schema(const AgentTool& tool) {
  json schema{{"type", "object"}, {"properties", json::object()}, {"additionalProperties", false}};
  for (const ToolArgument& argument : tool.arguments) {
    schema["properties"][std::string(argument.name)] = argument_schema(argument);
  }
  if (!tool.required.empty()) schema["required"] = tool.required;
  // Each member becomes a branch of its own that requires just that member. For kProjectChoice
  // this makes four branches, so a call that gives only "name" passes, one that gives both "id"
  // and "name" passes too, and one with none of the four does not.
  if (!tool.any_of.empty()) {
    schema["anyOf"] = json::array();
    for (std::string_view member : tool.any_of) {
      schema["anyOf"].push_back(json{{"required", json::array({member})}});
    }
  }
  return schema;
}

json annotations(const ToolHints& hints) {
  json described{{"readOnlyHint", hints.read_only}, {"openWorldHint", hints.open_world}};
  // The other two say what kind of change a tool makes: a tool that only reads makes none.
  if (!hints.read_only) {
    described["destructiveHint"] = hints.destructive;
    described["idempotentHint"] = hints.idempotent;
  }
  return described;
}

}  // namespace

const AgentTool* find_agent_tool(std::string_view name) {
  for (const AgentTool& tool : tool_table()) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

json tool_definitions() {
  json definitions = json::array();
  for (const AgentTool& tool : tool_table()) {
    definitions.push_back(json{{"name", tool.name},
                               {"title", tool.title},
                               {"description", tool.description},
                               {"inputSchema", input_schema(tool)},
                               {"annotations", annotations(tool.hints)},
                               {"outputSchema", tool.output_schema}});
  }
  return definitions;
}

}  // namespace velto::mcp
