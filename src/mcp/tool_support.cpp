/*
 * Turns loosely typed tool arguments into values the tools can use, and turns projects, categories
 * and editors into the JSON agents read. The argument readers build on argument(), which points
 * into the caller's JSON; filled_argument adds trimming, and the category and editor resolvers
 * match records with its result. Duplicate paths are found by comparing path_key of both sides.
 * write_project fixes the shape of a project, and project_detail parses that text back, so the two
 * agree. The one piece of shared state is the atomic counter in new_mcp_id.
 */
#include "mcp/tool_support.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "config/store.hpp"
#include "json/value.hpp"
#include "support/environment.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr std::string_view kUncategorized = "未分类";

// These are the code points with the Unicode White_Space property, so the ideographic space U+3000
// counts, while the zero width space U+200B does not.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed UTF-8 sequence text[begin, end).
char32_t decode(std::string_view text, std::size_t begin, std::size_t end) {
  // The lead byte gives its low bits and each later byte six more. For E3 80 80, E3 & 0x0F is 3,
  // and two shifts by six with zero bits added make 0x3000, the ideographic space.
  const auto lead = static_cast<unsigned char>(text[begin]);
  const std::size_t length = end - begin;
  char32_t point = length == 1   ? lead
                   : length == 2 ? lead & 0x1F
                   : length == 3 ? lead & 0x0F
                                 : lead & 0x07;
  for (std::size_t i = begin + 1; i < end; ++i) {
    point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return point;
}

// Expects the first byte of a well-formed sequence; whatever matches none of the shorter patterns
// counts as four bytes. The caller must keep the result within the text, as trim does with
// std::min.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// The result points into document.editors, so it holds until that vector changes or goes away. An
// id that no editor carries gives null, just as no id does.
const EditorPreset* find_editor(const AppConfig& document, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = std::find_if(document.editors.begin(), document.editors.end(),
                                  [&](const EditorPreset& editor) { return editor.id == *id; });
  return found == document.editors.end() ? nullptr : &*found;
}

const ProjectCategory* find_category(const AppConfig& document,
                                     const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found =
      std::find_if(document.categories.begin(), document.categories.end(),
                   [&](const ProjectCategory& category) { return category.id == *id; });
  return found == document.categories.end() ? nullptr : &*found;
}

// Shared by categories and editors: a null in either member clears, an id must exist, a name
// picks the first record that carries it.
template <class Record>
Resolved resolve_reference(const std::vector<Record>& records, const json& arguments,
                           std::string_view id_member, std::string_view name_member,
                           std::string_view kind) {
  const json* id = argument(arguments, id_member);
  const json* name = argument(arguments, name_member);
  // This test comes first, so a null wins over text in the other member: categoryId null with
  // categoryName "Web" clears the category and looks up nothing.
  if ((id && id->is_null()) || (name && name->is_null())) return std::optional<std::string>();
  // The id takes precedence: when it is given but unknown the call fails, even if the name would
  // match. A blank or non-string id is passed over as if absent, and the name is tried.
  if (auto wanted = filled_argument(arguments, id_member)) {
    const bool exists = std::any_of(records.begin(), records.end(),
                                    [&](const Record& record) { return record.id == *wanted; });
    if (!exists) return fail(std::string(kind) + " id not found: " + *wanted);
    return std::optional<std::string>(*wanted);
  }
  if (auto wanted = filled_argument(arguments, name_member)) {
    // The wanted name arrives trimmed but the record's name is compared as stored, byte for byte
    // and with case.
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const Record& record) { return record.name == *wanted; });
    if (found == records.end()) return fail(std::string(kind) + " name not found: " + *wanted);
    return std::optional<std::string>(found->id);
  }
  // No usable member gives the same empty result as an explicit null, so a caller that must tell
  // "leave alone" from "clear" has to check has_argument itself.
  return std::optional<std::string>();
}

}  // namespace

// The pointer refers into arguments and must not outlive it. A member that is present with the
// value null gives a pointer to a JSON null, not a null pointer; resolve_reference depends on that
// difference.
const json* argument(const json& arguments, std::string_view name) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(name);
  return found == arguments.end() ? nullptr : &*found;
}

bool has_argument(const json& arguments, std::string_view name) {
  return argument(arguments, name) != nullptr;
}

std::optional<std::string> string_argument(const json& arguments, std::string_view name) {
  const json* value = argument(arguments, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> filled_argument(const json& arguments, std::string_view name) {
  auto text = string_argument(arguments, name);
  if (!text) return std::nullopt;
  std::string trimmed = trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Presence decides, not type: with projectId 5 and id "p1" the result is empty, because the
// present projectId hides the alias although it is not a string.
std::optional<std::string> preferred_string(const json& arguments, std::string_view preferred,
                                            std::string_view alias) {
  return has_argument(arguments, preferred) ? string_argument(arguments, preferred)
                                            : string_argument(arguments, alias);
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    // The clamp keeps a sequence that is cut short at the end of the text from being read past it.
    const std::size_t end =
        std::min(text.size(), begin + sequence_length(static_cast<unsigned char>(text[begin])));
    if (!is_white_space(decode(text, begin, end))) break;
    begin = end;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // Going backwards, the end of a character is known but not its start, so step over
    // continuation bytes to the lead byte. The bound at begin stops the walk at what the first
    // loop kept. For "a" followed by E3 80 80, start moves from index 3 to 1, and the three bytes
    // go together.
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    if (!is_white_space(decode(text, start, end))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

// Returns the index of the first project that matches either the id or the name; list order
// decides, not the kind of match. If project 0 has the wanted name and project 1 the wanted id,
// the result is 0. The texts are compared untrimmed.
std::optional<std::size_t> find_project(const std::vector<Project>& projects,
                                        const json& arguments) {
  const auto wanted_id = preferred_string(arguments, "projectId", "id");
  const auto wanted_name = preferred_string(arguments, "projectName", "name");
  if (!wanted_id && !wanted_name) return std::nullopt;
  for (std::size_t i = 0; i < projects.size(); ++i) {
    if ((wanted_id && projects[i].id == *wanted_id) ||
        (wanted_name && projects[i].title == *wanted_name)) {
      return i;
    }
  }
  return std::nullopt;
}

// Handles just "~" and a leading "~/"; a form such as "~user/x" comes back unchanged, as does any
// path when HOME is not available. With HOME=/home/dev, "~/notes" becomes "/home/dev/notes".
std::string expand_home(const std::string& path) {
  const bool bare = path == "~";
  if (!bare && !path.starts_with("~/")) return path;
  const auto home = environment_text("HOME");
  if (!home) return path;
  return bare ? *home : *home + "/" + path.substr(2);
}

// The comparison is of text alone: the disk is not consulted, so symbolic links and ".." parts are
// not resolved. "/srv/shop//" and "/srv/shop" both give "/srv/shop".
std::string path_key(const std::string& path) {
  std::string key = trim(expand_home(path));
  // The root has to leave here, since the loop below would strip its one slash and leave an empty
  // key.
  if (key == "/") return key;
  while (!key.empty() && key.back() == '/')
    key.pop_back();
  return key;
}

// Passing a project's own id as skip_id keeps it from being reported as its own duplicate. The
// result points into projects.
const Project* find_project_by_path(const std::vector<Project>& projects, const std::string& path,
                                    const std::optional<std::string>& skip_id) {
  const std::string key = path_key(path);
  for (const Project& project : projects) {
    if (skip_id && project.id == *skip_id) continue;
    if (path_key(project.path) == key) return &project;
  }
  return nullptr;
}

std::string new_mcp_id() {
  static std::atomic<std::uint64_t> counter{1};
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // Two calls may read the same clock value, so the counter is what keeps ids apart within a
  // process; fetch_add hands each thread its own number.
  const std::uint64_t count = counter.fetch_add(1);
  return "mcp-" + std::to_string(nanoseconds < 0 ? 0 : nanoseconds) + "-" + std::to_string(count);
}

// The result holds at least one preset. Entries that are not objects, or whose command is missing,
// blank or not a string, are dropped without an error.
std::vector<LaunchPreset> parse_commands(const json* value) {
  std::vector<LaunchPreset> presets;
  if (value != nullptr && value->is_array()) {
    for (std::size_t position = 0; position < value->size(); ++position) {
      const json& element = (*value)[position];
      auto command = filled_argument(element, "command");
      if (!command) continue;
      auto name = filled_argument(element, "name");
      // The position is that in the input, not in the result: if entry 0 is dropped for want of a
      // command, an unnamed entry 1 is called "Command", not "Start".
      if (!name) name = position == 0 ? "Start" : "Command";
      presets.push_back(LaunchPreset{new_mcp_id(), std::move(*name), std::move(*command)});
    }
  }
  // Reached for a null pointer, a value that is not an array, an empty array, and an array whose
  // entries were all dropped.
  if (presets.empty()) presets.push_back(LaunchPreset{new_mcp_id(), "Start", "./start.sh"});
  return presets;
}

Resolved resolve_category(const AppConfig& document, const json& arguments) {
  return resolve_reference(document.categories, arguments, "categoryId", "categoryName",
                           "Category");
}

Resolved resolve_editor(const AppConfig& document, const json& arguments) {
  return resolve_reference(document.editors, arguments, "editorId", "editorName", "Editor");
}

// The members written here must match the project schemas in tool_schemas.cpp, which require each
// member and admit no others; a change to one needs the same change to the other.
void write_project(velto::json::Writer& out, const AppConfig& document, const Project& project,
                   ProjectFields fields) {
  out.begin_object();
  out.key("category");
  out.begin_object();
  out.key("id");
  // A category id that no longer matches a record is written like no category at all: a null id
  // with the placeholder name.
  if (const ProjectCategory* found = find_category(document, project.category_id)) {
    out.string(found->id);
    out.key("name");
    out.string(found->name);
  } else {
    out.null();
    out.key("name");
    out.string(kUncategorized);
  }
  out.end_object();
  out.key("commands");
  out.begin_array();
  for (const LaunchPreset& preset : project.presets) {
    out.begin_object();
    out.key("command");
    out.string(preset.command);
    out.key("name");
    out.string(preset.name);
    out.end_object();
  }
  out.end_array();
  if (fields == ProjectFields::Detail) {
    out.key("description");
    out.string(project.description);
  }
  out.key("editor");
  const EditorPreset* editor = find_editor(document, project.editor_id);
  // An absent or unknown editor id falls back to the default editor, so the answer shows the
  // editor in effect rather than the stored reference. Null is written when the default cannot be
  // found either.
  if (editor == nullptr) editor = find_editor(document, document.default_editor_id);
  if (editor == nullptr) {
    out.null();
  } else {
    out.begin_object();
    out.key("args");
    out.begin_array();
    for (const std::string& arg : editor->args)
      out.string(arg);
    out.end_array();
    out.key("command");
    out.string(editor->command);
    out.key("id");
    out.string(editor->id);
    out.key("name");
    out.string(editor->name);
    out.end_object();
  }
  out.key("id");
  out.string(project.id);
  out.key("name");
  out.string(project.title);
  out.key("path");
  out.string(project.path);
  out.end_object();
}

json project_detail(const AppConfig& document, const Project& project) {
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  write_project(out, document, project, ProjectFields::Detail);
  return velto::json::parse_value(out.text()).value();
}

json category_summary(const AppConfig& document, const ProjectCategory& category) {
  const auto count =
      std::count_if(document.projects.begin(), document.projects.end(),
                    [&](const Project& project) { return project.category_id == category.id; });
  return json{{"id", category.id},
              {"name", category.name},
              {"projectCount", static_cast<std::uint64_t>(count)}};
}

json editor_summary(const AppConfig& document, const EditorPreset& editor) {
  return json{{"args", editor.args},
              {"command", editor.command},
              {"id", editor.id},
              {"isDefault", document.default_editor_id == editor.id},
              {"name", editor.name}};
}

void notify_agent_change(Host& host, std::string_view tool, const AppConfig& written) {
  host.emit(kAgentChangeEvent,
            json{{"revision", revision_ignoring_stamps(written)}, {"tool", tool}});
  host.emit(kConfigUpdatedEvent, nullptr);
}

}  // namespace velto::mcp
