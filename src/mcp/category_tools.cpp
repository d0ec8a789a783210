/*
 * Implements the agent tools that list categories and editors, create, rename and delete
 * categories, and move a project between them. category_tools ties each function to its name,
 * argument schema, hints and output schema. The listing functions get a const document and return
 * compact JSON text, while the editing ones change the document they are handed and return a JSON
 * result or a failure. Each edit makes its checks before its first change, so a refused call
 * leaves the document as it was.
 */
#include <algorithm>

#include "json/writer.hpp"
#include "mcp/tool_schemas.hpp"
#include "mcp/tool_table.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

// The category named by `categoryId`/`id` or by `categoryName`/`name_alias`, compared exactly.
std::optional<std::size_t> find_category(const std::vector<ProjectCategory>& categories,
                                         const json& arguments, std::string_view name_alias) {
  // The alias for the name is a parameter because the tools differ: delete_category passes "name",
  // but update_category passes "currentName", since its own "name" is the new name.
  const auto wanted_id = preferred_string(arguments, "categoryId", "id");
  const auto wanted_name = preferred_string(arguments, "categoryName", name_alias);
  // Without any id or name there is nothing to look for; callers report this the same way as a
  // category that does not exist.
  if (!wanted_id && !wanted_name) return std::nullopt;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    // One match is enough when both an id and a name are given: the first category in document
    // order that fits either is returned.
    if ((wanted_id && categories[i].id == *wanted_id) ||
        (wanted_name && categories[i].name == *wanted_name)) {
      return i;
    }
  }
  return std::nullopt;
}

ToolText list_categories(const AppConfig& document, const json&) {
  json categories = json::array();
  for (const ProjectCategory& category : document.categories) {
    categories.push_back(category_summary(document, category));
  }
  // The full name is needed: plain `json` means the nlohmann type here, while velto::json is a
  // namespace.
  return velto::json::write_compact(json{{"categories", std::move(categories)}});
}

ToolText list_editors(const AppConfig& document, const json&) {
  json editors = json::array();
  for (const EditorPreset& editor : document.editors) {
    editors.push_back(editor_summary(document, editor));
  }
  return velto::json::write_compact(json{{"editors", std::move(editors)}});
}

ToolOutcome create_category(AppConfig& document, const json& arguments) {
  auto name = filled_argument(arguments, "name");
  if (!name) return fail("Category name is required");
  // Names are compared exactly, so "Tools" and "tools" count as two different categories.
  const bool taken =
      std::any_of(document.categories.begin(), document.categories.end(),
                  [&](const ProjectCategory& category) { return category.name == *name; });
  if (taken) return fail("A Velto category with this name already exists: " + *name);
  // The name is moved away here, so the message above has to use it first and the result below
  // reads it back from the stored category.
  document.categories.push_back(ProjectCategory{new_mcp_id(), std::move(*name)});
  return json{{"category", category_summary(document, document.categories.back())}};
}

ToolOutcome update_category(AppConfig& document, const json& arguments) {
  const auto index = find_category(document.categories, arguments, "currentName");
  if (!index) return fail("Category not found");
  // `newName` wins when both are given; `name` is only the fallback. With categoryId "c1", name
  // "A" and newName "B", the category c1 is renamed to "B".
  auto new_name = filled_argument(arguments, "newName");
  if (!new_name) new_name = filled_argument(arguments, "name");
  if (!new_name) return fail("New category name is required");
  ProjectCategory& category = document.categories[*index];
  const bool taken = std::any_of(document.categories.begin(), document.categories.end(),
                                 [&](const ProjectCategory& other) {
                                   // The category itself is left out by its id, so giving it the
                                   // name it already has succeeds and repeating a rename by id
                                   // does no harm.
                                   return other.id != category.id && other.name == *new_name;
                                 });
  if (taken) return fail("Another Velto category already uses this name: " + *new_name);
  category.name = std::move(*new_name);
  return json{{"category", category_summary(document, document.categories[*index])}};
}

ToolOutcome delete_category(AppConfig& document, const json& arguments) {
  const auto index = find_category(document.categories, arguments, "name");
  if (!index) return fail("Category not found");
  // A copy, not a reference: after the erase the slot holds the next category or lies past the
  // end, and the id and name are still needed for the projects and the result.
  const ProjectCategory removed = document.categories[*index];
  document.categories.erase(document.categories.begin() + static_cast<std::ptrdiff_t>(*index));
  std::uint64_t moved = 0;
  for (Project& project : document.projects) {
    // Clears each project that pointed at the removed id, so that none keeps a category that is
    // gone. The projects themselves stay: if two of five were in the category, movedProjectCount
    // is 2. A project without a category never matches, as an empty optional differs from any id.
    if (project.category_id == removed.id) {
      project.category_id.reset();
      ++moved;
    }
  }
  return json{{"deletedCategory", {{"id", removed.id}, {"name", removed.name}}},
              {"movedProjectCount", moved}};
}

ToolOutcome move_project_to_category(AppConfig& document, const json& arguments) {
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail("Project not found");
  // Leaving out both members is refused instead of being read as a wish to clear, so a forgotten
  // argument can't uncategorize the project.
  if (!has_argument(arguments, "categoryId") && !has_argument(arguments, "categoryName")) {
    return fail("categoryId or categoryName is required. Use null to clear the category.");
  }
  auto category = resolve_category(document, arguments);
  // A category that can't be resolved ends the call here with its own failure, before the project
  // is touched.
  if (!category) return category.failure();
  document.projects[*index].category_id = std::move(category.value());
  // The detail is built after the assignment, so the answer shows the project with its new
  // category.
  return json{{"project", project_detail(document, document.projects[*index])}};
}

}  // namespace

// The table of these tools. A listing tool sets `.read` and an editing tool sets `.edit`, matching
// the two kinds of function above. The argument names given here must agree with the strings the
// functions look up, since nothing ties the two together at compile time. Designated initialisers
// have to follow the order in which AgentTool declares its fields. Deleting is marked idempotent
// although a second call by the same id fails with "Category not found": it changes nothing
// further.
std::vector<AgentTool> category_tools() {
  return {
      {.name = "list_categories",
       .title = "List categories",
       .description = "Get Velto project categories with ids, names, and project counts.",
       .hints = kReadsDocument,
       .output_schema = schema::object({{"categories", schema::array_of(schema::category())}}),
       .read = list_categories},
      {.name = "list_editors",
       .title = "List editors",
       .description = "Get configured Velto editors with ids, names, commands, args, and default "
                      "status.",
       .hints = kReadsDocument,
       .output_schema = schema::object({{"editors", schema::array_of(schema::editor())}}),
       .read = list_editors},
      {.name = "create_category",
       .title = "Create category",
       .description = "Create a Velto project category.",
       .arguments = {{"name", kString, "Category name."}},
       .required = {"name"},
       .hints = {.destructive = false},
       .output_schema = schema::object({{"category", schema::category()}}),
       .edit = create_category},
      {.name = "update_category",
       .title = "Rename category",
       .description = "Rename an existing Velto project category by categoryId/id or "
                      "categoryName/currentName.",
       .arguments = {{"id", kString, "Alias of categoryId."},
                     {"categoryId", kString, "The Velto category id."},
                     {"categoryName", kString, "The current Velto category name."},
                     {"currentName", kString, "Alias of categoryName."},
                     {"name", kString, "Alias of newName."},
                     {"newName", kString, "New category name."}},
       .any_of = {"categoryId", "id", "categoryName", "currentName"},
       .hints = {.destructive = true, .idempotent = true},
       .output_schema = schema::object({{"category", schema::category()}}),
       .edit = update_category},
      {.name = "delete_category",
       .title = "Delete category",
       .description = "Delete a Velto project category by categoryId/id or categoryName/name. "
                      "Projects in that category become uncategorized.",
       .arguments = {{"id", kString, "Alias of categoryId."},
                     {"categoryId", kString, "The Velto category id."},
                     {"name", kString, "Alias of categoryName."},
                     {"categoryName", kString, "The Velto category name."}},
       .any_of = {"categoryId", "id", "categoryName", "name"},
       .hints = {.destructive = true, .idempotent = true},
       .output_schema =
           schema::object({{"deletedCategory",
                            schema::object({{"id", schema::string()}, {"name", schema::string()}})},
                           {"movedProjectCount", schema::count()}}),
       .edit = delete_category},
      {.name = "move_project_to_category",
       .title = "Move project to category",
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
       .hints = {.destructive = true, .idempotent = true},
       .output_schema = schema::object({{"project", schema::project_detail()}}),
       .edit = move_project_to_category},
  };
}

}  // namespace velto::mcp
