#include "mcp/tool_table.hpp"

#include <utility>

namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr ArgumentType kString = ArgumentType::string;
constexpr ArgumentType kStringOrNull = ArgumentType::string_or_null;
constexpr ArgumentType kCommands = ArgumentType::commands;

// The ways to name the project a tool works on; an agent gives at least one.
const std::vector<std::string_view> kProjectChoice = {"projectId", "id", "projectName", "name"};

// The order agents see, which they may rely on.
const std::vector<AgentTool>& tool_table() {
  static const std::vector<AgentTool> tools = {
      {.name = "list_projects",
       .description = "Get the Velto project list with project id, name, path, category, editor, "
                      "and command summaries.",
       .read = list_projects},
      {.name = "get_project",
       .description = "Get detailed Velto project information by projectId or projectName.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .read = get_project},
      {.name = "list_categories",
       .description = "Get Velto project categories with ids, names, and project counts.",
       .read = list_categories},
      {.name = "list_editors",
       .description = "Get configured Velto editors with ids, names, commands, args, and default "
                      "status.",
       .read = list_editors},
      {.name = "create_category",
       .description = "Create a Velto project category.",
       .arguments = {{"name", kString, "Category name."}},
       .required = {"name"},
       .change = create_category},
      {.name = "update_category",
       .description = "Rename an existing Velto project category by categoryId/id or "
                      "categoryName/currentName.",
       .arguments = {{"id", kString, "Alias of categoryId."},
                     {"categoryId", kString, "The Velto category id."},
                     {"categoryName", kString, "The current Velto category name."},
                     {"currentName", kString, "Alias of categoryName."},
                     {"name", kString, "Alias of newName."},
                     {"newName", kString, "New category name."}},
       .any_of = {"categoryId", "id", "categoryName", "currentName"},
       .change = update_category},
      {.name = "delete_category",
       .description = "Delete a Velto project category by categoryId/id or categoryName/name. "
                      "Projects in that category become uncategorized.",
       .arguments = {{"id", kString, "Alias of categoryId."},
                     {"categoryId", kString, "The Velto category id."},
                     {"name", kString, "Alias of categoryName."},
                     {"categoryName", kString, "The Velto category name."}},
       .any_of = {"categoryId", "id", "categoryName", "name"},
       .change = delete_category},
      {.name = "move_project_to_category",
       .description = "Move a Velto project to an existing category, or clear the category by "
                      "passing null for categoryId or categoryName.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."},
                     {"categoryId", kStringOrNull,
                      "Existing Velto category id, or null to make the project uncategorized."},
                     {"categoryName", kStringOrNull,
                      "Existing Velto category name, or null to make the project "
                      "uncategorized."}},
       .any_of = kProjectChoice,
       .change = move_project_to_category},
      {.name = "create_project",
       .description =
           "Create a Velto project card. The project path is required. Title, description, "
           "category, editor, and commands are optional; if only path is supplied, infer the "
           "title from the path and use a default Start command. Agents may ask the user to "
           "optionally supplement description, category, editor, and commands, but those fields "
           "are not required.",
       .arguments = {{"path", kString, "Local project path. Supports ~/path."},
                     {"title", kString, "Optional project title. Defaults to the folder name."},
                     {"name", kString, "Alias of title."},
                     {"description", kString, "Optional project description."},
                     {"categoryId", kString, "Optional existing Velto category id."},
                     {"categoryName", kString, "Optional existing Velto category name."},
                     {"editorId", kString, "Optional existing Velto editor id."},
                     {"editorName", kString, "Optional existing Velto editor name."},
                     {"commands", kCommands, "Optional launch commands."}},
       .required = {"path"},
       .change = create_project},
      {.name = "update_project",
       .description = "Update an existing Velto project card. Identify the project by "
                      "projectId/id or projectName/name. Title, description, path, category, "
                      "editor, and commands are optional.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString,
                      "Alias of projectName when identifying a project, or alias of title when "
                      "title/projectName are not supplied."},
                     {"projectName", kString, "The current Velto project title."},
                     {"title", kString, "New project title."},
                     {"description", kString, "New project description."},
                     {"path", kString,
                      "New local project path. Supports ~/path and must not duplicate another "
                      "project."},
                     {"categoryId", kStringOrNull,
                      "Existing Velto category id, or null to clear the category."},
                     {"categoryName", kStringOrNull,
                      "Existing Velto category name, or null to clear the category."},
                     {"editorId", kStringOrNull,
                      "Existing Velto editor id, or null to use the default editor."},
                     {"editorName", kStringOrNull,
                      "Existing Velto editor name, or null to use the default editor."},
                     {"commands", kCommands, "Replacement launch commands."}},
       .any_of = kProjectChoice,
       .change = update_project},
      {.name = "delete_project",
       .description = "Delete a Velto project card by projectId/id or projectName/name.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .any_of = kProjectChoice,
       .change = delete_project},
  };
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
    case ArgumentType::commands:
      schema["type"] = "array";
      schema["items"] = command_items();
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
  if (!tool.any_of.empty()) {
    schema["anyOf"] = json::array();
    for (std::string_view member : tool.any_of) {
      schema["anyOf"].push_back(json{{"required", json::array({member})}});
    }
  }
  return schema;
}

}  // namespace

std::span<const AgentTool> agent_tools() {
  return tool_table();
}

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
                               {"description", tool.description},
                               {"inputSchema", input_schema(tool)}});
  }
  return definitions;
}

}  // namespace velto::mcp
