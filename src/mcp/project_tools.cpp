/*
 * Lists, shows, creates, updates and deletes the project cards held in the application's document.
 * The reading handlers take the document as const and return finished JSON text, while the
 * changing ones edit it in place and return a JSON value. Handlers that work on an existing card
 * first turn the arguments into an index with find_project and stop when there is none. Creating
 * and updating share the same path rules: expand the home folder, require an absolute path, then
 * refuse one that another card already has. The two functions at the end publish the handlers with
 * their argument and output schemas.
 */
#include <algorithm>

#include "mcp/tool_schemas.hpp"
#include "mcp/tool_table.hpp"
#include "support/path_name.hpp"
#include "support/paths.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr std::string_view kProjectNotFound = "Project not found";
constexpr std::string_view kOptionalInfoPrompt =
    "项目已创建。若希望卡片更完整，您可以补充提供：项目简介、项目分类、默认编辑器、执行命令列表。";

// An optional reference given by id or by name; unlike resolve_category, a reference that
// matches nothing is not an error when a project is created.
template <class Record>
std::optional<std::string> existing_reference(const std::vector<Record>& records,
                                              const json& arguments, std::string_view id_member,
                                              std::string_view name_member) {
  // The id is tried first, and an id that matches nothing falls through to the name instead of
  // ending the search. With several records of the same name, the first in stored order wins.
  if (auto wanted = filled_argument(arguments, id_member)) {
    for (const Record& record : records) {
      if (record.id == *wanted) return record.id;
    }
  }
  // Names are compared exactly, so a difference in case is no match. What is returned is still the
  // record's id, as that is what a project stores.
  if (auto wanted = filled_argument(arguments, name_member)) {
    for (const Record& record : records) {
      if (record.name == *wanted) return record.id;
    }
  }
  return std::nullopt;
}

// A relative path would be taken from whichever folder each process runs in, and one beginning
// with "-" reads as an option to an editor: an agent names a folder by its absolute path. (On
// Windows a path from the root of the current drive, "\\work\\site", counts, as it does for
// every Windows program.)
Status require_absolute(const std::string& path) {
  const std::filesystem::path folder = path_from_utf8(path);
#ifdef _WIN32
  // On Windows is_absolute would also demand a drive, and so refuse "\\work\\site". Testing for
  // the root directory accepts that path and "C:\\work", but still refuses "C:work", which depends
  // on the current folder of that drive.
  if (folder.has_root_directory()) return {};
#else
  if (folder.is_absolute()) return {};
#endif
  return fail("Project path must be absolute: " + path + " / 项目路径必须是绝对路径: " + path);
}

// A path such as "/work/site" gives the title "site". When nothing is left after trimming, the
// fixed title keeps the card from having a blank one.
std::string title_from_path(const std::string& path) {
  std::string folder = trim(last_component(path));
  return folder.empty() ? "Untitled Project" : folder;
}

// When an id or a project name identifies the project, `name` is the new title instead.
bool identified_by_more_than_name(const json& arguments) {
  // So {"id": "a1", "name": "New"} renames the project a1, while {"name": "Old"} alone looks for a
  // project titled Old and renames nothing.
  return has_argument(arguments, "projectId") || has_argument(arguments, "id") ||
         has_argument(arguments, "projectName");
}

// Writes the text directly instead of building a JSON tree first. The second parameter is unnamed
// because the tool takes no arguments, but the read signature has it.
ToolText list_projects(const AppConfig& document, const json&) {
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  // About 300 bytes a project; one allocation for the usual document.
  out.text().reserve(64 + document.projects.size() * 512);
  out.begin_object();
  out.key("projects");
  out.begin_array();
  for (const Project& project : document.projects) {
    // Summary keeps each entry short, in contrast to the Detail form that get_project writes for a
    // single project.
    write_project(out, document, project, ProjectFields::Summary);
  }
  out.end_array();
  out.end_object();
  return out.take();
}

// The project itself is the whole answer, without a "project" member around it, which is why the
// output schema is the bare project_detail.
ToolText get_project(const AppConfig& document, const json& arguments) {
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail(std::string(kProjectNotFound));
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  write_project(out, document, document.projects[*index], ProjectFields::Detail);
  return out.take();
}

// Every check that can refuse the request comes before push_back, so a failed call leaves the
// document as it was. The project is built as a local value until then.
ToolOutcome create_project(AppConfig& document, const json& arguments) {
  const auto given_path = filled_argument(arguments, "path");
  if (!given_path)
    return fail("Project path is required. Ask the user for the local project path.");
  // Expansion comes first, because the absolute check would refuse "~/site" and the search for
  // duplicates needs the path in the form that is stored.
  const std::string path = expand_home(*given_path);
  if (Status absolute = require_absolute(path); !absolute) return absolute.failure();
  // No project is exempt from the comparison, as the new one is not in the list yet. The error
  // names the existing card so the agent can turn to that one.
  if (const Project* existing = find_project_by_path(document.projects, path, std::nullopt)) {
    return fail("A Velto project with this path already exists: " + existing->title);
  }

  Project project;
  // The title argument wins over name, and the folder name is used only when neither is filled.
  if (auto title = filled_argument(arguments, "title")) {
    project.title = std::move(*title);
  } else if (auto name = filled_argument(arguments, "name")) {
    project.title = std::move(*name);
  } else {
    project.title = title_from_path(path);
  }
  if (auto description = string_argument(arguments, "description")) {
    project.description = trim(*description);
  }
  project.path = path;
  // A category or editor that is not found leaves the field empty and the card is still created.
  // An update is stricter and fails on such a reference.
  project.category_id =
      existing_reference(document.categories, arguments, "categoryId", "categoryName");
  project.editor_id = existing_reference(document.editors, arguments, "editorId", "editorName");
  project.presets = parse_commands(argument(arguments, "commands"));
  // front() needs at least one preset, so this relies on parse_commands returning one even when no
  // commands were given.
  project.default_preset_id = project.presets.front().id;
  project.id = new_mcp_id();
  document.projects.push_back(std::move(project));

  // The local project has been moved from by now, so the answer reads the stored one at the back
  // of the list.
  return json{{"optionalFields", json::array({"description", "categoryName/categoryId",
                                              "editorName/editorId", "commands"})},
              {"optionalInfoPrompt", kOptionalInfoPrompt},
              {"project", project_detail(document, document.projects.back())}};
}

// Only the fields that are given change; the others keep their values. The member "name" has two
// roles here, identifying the project or retitling it, and which one applies is settled before the
// lookup.
ToolOutcome update_project(AppConfig& document, const json& arguments) {
  const bool name_is_title = identified_by_more_than_name(arguments);
  // The name is removed from a copy, so the lookup does not take the new title for an identifier
  // while the original arguments still hold it for the retitling below.
  json identifying = arguments;
  if (name_is_title) identifying.erase("name");
  const auto index = find_project(document.projects, identifying);
  if (!index) return fail(std::string(kProjectNotFound));
  Project& project = document.projects[*index];

  if (auto given_path = filled_argument(arguments, "path")) {
    std::string path = expand_home(*given_path);
    if (Status absolute = require_absolute(path); !absolute) return absolute.failure();
    // The project's own id is passed as the exception. Without it, sending the current path again
    // would be refused as a duplicate of itself.
    if (const Project* other = find_project_by_path(document.projects, path, project.id)) {
      return fail("Another Velto project already uses this path: " + other->title);
    }
    project.path = std::move(path);
  }
  if (auto title = filled_argument(arguments, "title")) {
    // With both title and name given, title is the one stored. A name that served to find the
    // project is not written back.
    project.title = std::move(*title);
  } else if (auto name = filled_argument(arguments, "name"); name && name_is_title) {
    project.title = std::move(*name);
  }
  // A given value that is not a string, such as null, clears the description. Leaving the argument
  // out keeps the old text.
  if (const json* description = argument(arguments, "description")) {
    project.description = description->is_string() ? trim(description->get<std::string>()) : "";
  }
  // The test is for presence and not for a filled value, because null is a valid request here: it
  // clears the category. The editor below works the same way, with null meaning the default
  // editor.
  if (has_argument(arguments, "categoryId") || has_argument(arguments, "categoryName")) {
    auto category = resolve_category(document, arguments);
    if (!category) return category.failure();
    project.category_id = std::move(category.value());
  }
  if (has_argument(arguments, "editorId") || has_argument(arguments, "editorName")) {
    auto editor = resolve_editor(document, arguments);
    if (!editor) return editor.failure();
    project.editor_id = std::move(editor.value());
  }
  // The whole list is replaced, not merged. The default has to be set again with it, since the old
  // id belonged to a preset that is now gone; the first new command takes its place.
  if (const json* commands = argument(arguments, "commands")) {
    project.presets = parse_commands(commands);
    project.default_preset_id = project.presets.front().id;
  }

  return json{{"project", project_detail(document, document.projects[*index])}};
}

ToolOutcome delete_project(AppConfig& document, const json& arguments) {
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail(std::string(kProjectNotFound));
  // This must be a copy. After the erase, a reference would show the following project, or nothing
  // valid if the last one was removed.
  const Project removed = document.projects[*index];
  // Removes the card alone; the folder on disk is not touched. Projects behind it move up by one,
  // so indexes found earlier no longer hold.
  document.projects.erase(document.projects.begin() + static_cast<std::ptrdiff_t>(*index));
  return json{
      {"deletedProject", {{"id", removed.id}, {"name", removed.title}, {"path", removed.path}}}};
}

}  // namespace

// These handlers are set as read, whose document is const, so a reading tool cannot change the
// cards by accident.
std::vector<AgentTool> project_reading_tools() {
  return {
      {.name = "list_projects",
       .title = "List projects",
       .description = "Get the Velto project list with project id, name, path, category, editor, "
                      "and command summaries.",
       .hints = kReadsDocument,
       .output_schema = schema::object({{"projects", schema::array_of(schema::project_summary())}}),
       .read = list_projects},
      {.name = "get_project",
       .title = "Get project",
       .description = "Get detailed Velto project information by projectId or projectName.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .hints = kReadsDocument,
       .output_schema = schema::project_detail(),
       .read = get_project},
  };
}

// These handlers are set as edit and receive a document they can modify. Category and editor
// accept null only in update_project, because a new card has nothing to clear.
std::vector<AgentTool> project_changing_tools() {
  return {
      {.name = "create_project",
       .title = "Create project",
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
       .hints = {.destructive = false},
       .output_schema = schema::object({{"optionalFields", schema::array_of(schema::string())},
                                        {"optionalInfoPrompt", schema::string()},
                                        {"project", schema::project_detail()}}),
       .edit = create_project},
      {.name = "update_project",
       .title = "Update project",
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
       // Not idempotent: new commands get new ids each time.
       .hints = {.destructive = true},
       .output_schema = schema::object({{"project", schema::project_detail()}}),
       .edit = update_project},
      {.name = "delete_project",
       .title = "Delete project",
       .description = "Delete a Velto project card by projectId/id or projectName/name.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .any_of = kProjectChoice,
       .hints = {.destructive = true, .idempotent = true},
       .output_schema =
           schema::object({{"deletedProject", schema::object({{"id", schema::string()},
                                                              {"name", schema::string()},
                                                              {"path", schema::string()}})}}),
       .edit = delete_project},
  };
}

}  // namespace velto::mcp
