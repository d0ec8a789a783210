/*
 * Builds the list of tools offered to agents as JSON, each with a name, a description and a JSON
 * Schema for its arguments. tool_definitions calls tool once per entry; tool turns each Property
 * into a schema through property_schema and adds the rules on which members must be present. The
 * result only describes the calls: nothing here runs a tool or checks arguments. The tools keep
 * the order in which they are pushed, but nlohmann::json sorts object keys, so the order of
 * properties within a tool does not show in the output.
 */
#include "mcp/catalogue.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace velto::mcp {
namespace {

using nlohmann::json;

// One argument of a tool. `type` is JSON rather than text because a schema type may be a single
// name or a list of names, as in kNullableString.
struct Property {
  std::string_view name;
  json type;
  std::string_view description;
};

// These two are built when the program starts, so tool_definitions must not be called from the
// initialiser of a static object in another file, which might run earlier.
const json kString = "string";
const json kNullableString = json::array({"string", "null"});

// The schema for one entry of a `commands` array: `command` must be there, `name` may be left out,
// and other members are not allowed.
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

json property_schema(const Property& property) {
  json schema{{"type", property.type}, {"description", property.description}};
  // Only the exact type "array" gets `items`, and these are always launch commands; an array
  // argument of another kind would need its own item schema. The list ["string", "null"] is not
  // equal to "array", so nullable strings are left alone.
  if (property.type == "array") schema["items"] = command_items();
  return schema;
}

// Fields are optional to the schema unless `required` names them; `any_of` asks for at least
// one of the listed members.
json tool(std::string_view name, std::string_view description,
          std::initializer_list<Property> properties,
          std::initializer_list<std::string_view> required = {},
          std::initializer_list<std::string_view> any_of = {}) {
  // `properties` starts as an empty object so that a tool without arguments still carries `{}`.
  // With additionalProperties false, a misspelled argument breaks the schema instead of going
  // unnoticed.
  json schema{{"type", "object"}, {"properties", json::object()}, {"additionalProperties", false}};
  for (const Property& property : properties) {
    schema["properties"][std::string(property.name)] = property_schema(property);
  }
  // Left out when there is nothing to name, so the schema has no empty list.
  if (required.size() != 0) {
    schema["required"] = json::array();
    for (std::string_view member : required)
      schema["required"].push_back(member);
  }
  if (any_of.size() != 0) {
    schema["anyOf"] = json::array();
    for (std::string_view member : any_of) {
      // Each member becomes an alternative of its own: {"projectId", "id"} gives
      // [{"required":["projectId"]},{"required":["id"]}]. A call that gives both still fits, as
      // anyOf needs at least one match.
      schema["anyOf"].push_back(json{{"required", json::array({member})}});
    }
  }
  return json{{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

// The ways to name a project, shared by the tools that change an existing one. The
// initializer_list doesn't own its strings' array; that array lives as long as this object only
// because the list is initialised directly from braces at namespace scope.
const std::initializer_list<std::string_view> kProjectChoice = {"projectId", "id", "projectName",
                                                                "name"};

}  // namespace

json tool_definitions() {
  json tools = json::array();
  tools.push_back(tool("list_projects",
                       "Get the Velto project list with project id, name, path, category, editor, "
                       "and command summaries.",
                       {}));
  // No member is marked as needed here, so an empty object also fits this schema.
  tools.push_back(tool("get_project",
                       "Get detailed Velto project information by projectId or projectName.",
                       {{"id", kString, "Alias of projectId."},
                        {"projectId", kString, "The Velto project id."},
                        {"name", kString, "Alias of projectName."},
                        {"projectName", kString, "The Velto project title."}}));
  tools.push_back(tool("list_categories",
                       "Get Velto project categories with ids, names, and project counts.", {}));
  tools.push_back(tool(
      "list_editors",
      "Get configured Velto editors with ids, names, commands, args, and default status.", {}));
  tools.push_back(tool("create_category", "Create a Velto project category.",
                       {{"name", kString, "Category name."}}, {"name"}));
  // any_of covers only the choice of the category. `name` is missing from it because here it means
  // the new name, and a call without any new name still fits the schema.
  tools.push_back(tool(
      "update_category",
      "Rename an existing Velto project category by categoryId/id or categoryName/currentName.",
      {{"id", kString, "Alias of categoryId."},
       {"categoryId", kString, "The Velto category id."},
       {"categoryName", kString, "The current Velto category name."},
       {"currentName", kString, "Alias of categoryName."},
       {"name", kString, "Alias of newName."},
       {"newName", kString, "New category name."}},
      {}, {"categoryId", "id", "categoryName", "currentName"}));
  // Unlike in update_category, `name` finds the category here, so it belongs in any_of.
  tools.push_back(tool("delete_category",
                       "Delete a Velto project category by categoryId/id or categoryName/name. "
                       "Projects in that category become uncategorized.",
                       {{"id", kString, "Alias of categoryId."},
                        {"categoryId", kString, "The Velto category id."},
                        {"name", kString, "Alias of categoryName."},
                        {"categoryName", kString, "The Velto category name."}},
                       {}, {"categoryId", "id", "categoryName", "name"}));
  // The category members accept null because null is a request of its own: it clears the category.
  // any_of asks only for the project, so the schema also accepts a call with neither category
  // member.
  tools.push_back(tool(
      "move_project_to_category",
      "Move a Velto project to an existing category, or clear the category by passing null for "
      "categoryId or categoryName.",
      {{"id", kString, "Alias of projectId."},
       {"projectId", kString, "The Velto project id."},
       {"name", kString, "Alias of projectName."},
       {"projectName", kString, "The Velto project title."},
       {"categoryId", kNullableString,
        "Existing Velto category id, or null to make the project uncategorized."},
       {"categoryName", kNullableString,
        "Existing Velto category name, or null to make the project uncategorized."}},
      {}, kProjectChoice));
  // The category and editor members take strings only: a new card has nothing to clear, so leaving
  // them out does the work that null does in update_project.
  tools.push_back(tool(
      "create_project",
      "Create a Velto project card. The project path is required. Title, description, category, "
      "editor, and commands are optional; if only path is supplied, infer the title from the path "
      "and use a default Start command. Agents may ask the user to optionally supplement "
      "description, category, editor, and commands, but those fields are not required.",
      {{"path", kString, "Local project path. Supports ~/path."},
       {"title", kString, "Optional project title. Defaults to the folder name."},
       {"name", kString, "Alias of title."},
       {"description", kString, "Optional project description."},
       {"categoryId", kString, "Optional existing Velto category id."},
       {"categoryName", kString, "Optional existing Velto category name."},
       {"editorId", kString, "Optional existing Velto editor id."},
       {"editorName", kString, "Optional existing Velto editor name."},
       {"commands", "array", "Optional launch commands."}},
      {"path"}));
  // Null is allowed just for category and editor, where it clears or resets the value; title,
  // description and path can be replaced but not set to null. `commands` replaces the old list as
  // a whole.
  tools.push_back(tool(
      "update_project",
      "Update an existing Velto project card. Identify the project by projectId/id or "
      "projectName/name. Title, description, path, category, editor, and commands are optional.",
      {{"id", kString, "Alias of projectId."},
       {"projectId", kString, "The Velto project id."},
       {"name", kString,
        "Alias of projectName when identifying a project, or alias of title when "
        "title/projectName are not supplied."},
       {"projectName", kString, "The current Velto project title."},
       {"title", kString, "New project title."},
       {"description", kString, "New project description."},
       {"path", kString,
        "New local project path. Supports ~/path and must not duplicate another project."},
       {"categoryId", kNullableString,
        "Existing Velto category id, or null to clear the category."},
       {"categoryName", kNullableString,
        "Existing Velto category name, or null to clear the category."},
       {"editorId", kNullableString,
        "Existing Velto editor id, or null to use the default editor."},
       {"editorName", kNullableString,
        "Existing Velto editor name, or null to use the default editor."},
       {"commands", "array", "Replacement launch commands."}},
      {}, kProjectChoice));
  tools.push_back(tool("delete_project",
                       "Delete a Velto project card by projectId/id or projectName/name.",
                       {{"id", kString, "Alias of projectId."},
                        {"projectId", kString, "The Velto project id."},
                        {"name", kString, "Alias of projectName."},
                        {"projectName", kString, "The Velto project title."}},
                       {}, kProjectChoice));
  return tools;
}

}  // namespace velto::mcp
