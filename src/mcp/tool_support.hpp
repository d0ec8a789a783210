#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "json/writer.hpp"
#include "support/result.hpp"

namespace velto::mcp {

// What a tool answers: a JSON value, or a failure text the agent reads.
using ToolOutcome = Result<nlohmann::json>;
// The same, with the value as compact JSON text.
using ToolText = Result<std::string>;

// --- Reading arguments. Arguments that are not an object have no members.

// The member, or null when the arguments lack it.
const nlohmann::json* argument(const nlohmann::json& arguments, std::string_view name);
bool has_argument(const nlohmann::json& arguments, std::string_view name);
// The member's text when it is a string.
std::optional<std::string> string_argument(const nlohmann::json& arguments, std::string_view name);
// The member's trimmed text when it is a string that is not blank.
std::optional<std::string> filled_argument(const nlohmann::json& arguments, std::string_view name);
// The first of two members that is present, when it is a string: `projectId` else `id`, say.
std::optional<std::string> preferred_string(const nlohmann::json& arguments,
                                            std::string_view preferred, std::string_view alias);

// Removes Unicode white space at both ends.
std::string trim(std::string_view text);

// --- Projects and paths.

std::optional<std::size_t> find_project(const std::vector<Project>& projects,
                                        const nlohmann::json& arguments);
std::string expand_home(const std::string& path);
// What two paths must share to name the same folder for duplicate checks.
std::string path_key(const std::string& path);
const Project* find_project_by_path(const std::vector<Project>& projects, const std::string& path,
                                    const std::optional<std::string>& skip_id);

// "mcp-<nanoseconds since the epoch>-<process-wide counter>".
std::string new_mcp_id();
std::vector<LaunchPreset> parse_commands(const nlohmann::json* value);

// A category or editor id for a project, none to clear it, or the failure text.
using Resolved = Result<std::optional<std::string>>;
Resolved resolve_category(const AppConfig& document, const nlohmann::json& arguments);
Resolved resolve_editor(const AppConfig& document, const nlohmann::json& arguments);

// --- Descriptions the tools answer with.

// A project as agents see it: the summary, and the detail that adds its description. Written
// straight to text, since list_projects writes every project on every call.
enum class ProjectFields { Summary, Detail };
void write_project(velto::json::Writer& out, const AppConfig& document, const Project& project,
                   ProjectFields fields);
nlohmann::json project_detail(const AppConfig& document, const Project& project);
nlohmann::json category_summary(const AppConfig& document, const ProjectCategory& category);
nlohmann::json editor_summary(const AppConfig& document, const EditorPreset& editor);

// Tells every window to reload the document a tool wrote, having first told them which tool
// changed it and its revision, so the window can offer to undo the change.
void notify_agent_change(Host& host, std::string_view tool, const AppConfig& written);

}  // namespace velto::mcp
