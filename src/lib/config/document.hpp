#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "support/result.hpp"

namespace velto {

struct LaunchPreset {
  std::string id;
  std::string name;
  std::string command;
  bool operator==(const LaunchPreset&) const = default;
};

struct Project {
  std::string id;
  std::string title;
  std::string description;
  std::string path;
  std::string url;
  std::optional<std::string> icon;
  std::optional<std::string> icon_color;
  std::optional<std::string> editor_id;
  std::optional<std::string> category_id;
  std::vector<LaunchPreset> presets;
  std::optional<std::string> default_preset_id;
  // When the card was last launched or opened, in milliseconds since the epoch; left out of the
  // file until then.
  std::optional<std::int64_t> last_opened_at;
  bool operator==(const Project&) const = default;
};

struct ProjectCategory {
  std::string id;
  std::string name;
  bool operator==(const ProjectCategory&) const = default;
};

struct EditorPreset {
  std::string id;
  std::string name;
  std::string command;
  std::vector<std::string> args;
  bool operator==(const EditorPreset&) const = default;
};

struct TerminalPreset {
  std::string id;
  std::string name;
  std::string kind;
  std::string command;
  bool operator==(const TerminalPreset&) const = default;
};

struct TerminalConfig {
  std::string kind;
  std::string command;
  bool operator==(const TerminalConfig&) const = default;
};

struct AppearanceConfig {
  std::string theme_color = "blue";
  std::string interface_font = "geist";
  std::string color_mode = "light";
  std::string language = "zh-CN";
  // The board's order: "manual" (the document's own) or "recent"; left out of the file when manual.
  std::string project_order = "manual";
  bool operator==(const AppearanceConfig&) const = default;
};

// The agent server's settings. Each is left out of the file while it has its default, so that an
// older Velto, which drops what it does not know, loses nothing but a setting that was off.
struct McpConfig {
  // Whether agents may launch cards and open them in editors (only commands the user launched).
  bool allow_agent_launch = false;
  bool operator==(const McpConfig&) const = default;
};

std::vector<ProjectCategory> default_categories();
std::vector<TerminalPreset> default_terminals();
AppearanceConfig default_appearance();

// A document read from a file that lacks keys: note that `terminal` then falls back to the
// "system" kind and `defaultTerminalId` stays null, unlike default_document().
struct AppConfig {
  std::vector<Project> projects;
  std::vector<ProjectCategory> categories = default_categories();
  std::vector<EditorPreset> editors;
  std::optional<std::string> default_editor_id;
  std::vector<TerminalPreset> terminals = default_terminals();
  std::optional<std::string> default_terminal_id;
  TerminalConfig terminal{"system", ""};
  AppearanceConfig appearance = default_appearance();
  McpConfig mcp;
  bool operator==(const AppConfig&) const = default;
};

// Stands in for a configuration file that does not exist yet.
AppConfig default_document();

// The document from JSON text; the error is the reader's message with its position.
Result<AppConfig> parse_document(std::string_view text);
// The file layout: indented by two blanks, every key present, no line break at the end.
std::string document_file_text(const AppConfig& config);
// The same layout without line breaks or indentation, as command results carry it.
std::string document_compact_text(const AppConfig& config);

}  // namespace velto

namespace velto::json {

template <>
struct RecordSchema<LaunchPreset> {
  static constexpr std::string_view name = "LaunchPreset";
  static constexpr auto fields =
      std::make_tuple(required("id", &LaunchPreset::id), required("name", &LaunchPreset::name),
                      required("command", &LaunchPreset::command));
};

template <>
struct RecordSchema<Project> {
  static constexpr std::string_view name = "Project";
  static constexpr auto fields = std::make_tuple(
      required("id", &Project::id), required("title", &Project::title),
      optional("description", &Project::description), required("path", &Project::path),
      optional("url", &Project::url), optional("icon", &Project::icon),
      optional("iconColor", &Project::icon_color), optional("editorId", &Project::editor_id),
      optional("categoryId", &Project::category_id), optional("presets", &Project::presets),
      optional("defaultPresetId", &Project::default_preset_id),
      omitted_at_default("lastOpenedAt", &Project::last_opened_at));
};

template <>
struct RecordSchema<ProjectCategory> {
  static constexpr std::string_view name = "ProjectCategory";
  static constexpr auto fields = std::make_tuple(required("id", &ProjectCategory::id),
                                                 required("name", &ProjectCategory::name));
};

template <>
struct RecordSchema<EditorPreset> {
  static constexpr std::string_view name = "EditorPreset";
  static constexpr auto fields = std::make_tuple(
      required("id", &EditorPreset::id), required("name", &EditorPreset::name),
      required("command", &EditorPreset::command), optional("args", &EditorPreset::args));
};

template <>
struct RecordSchema<TerminalPreset> {
  static constexpr std::string_view name = "TerminalPreset";
  static constexpr auto fields = std::make_tuple(
      required("id", &TerminalPreset::id), required("name", &TerminalPreset::name),
      optional("kind", &TerminalPreset::kind), optional("command", &TerminalPreset::command));
};

template <>
struct RecordSchema<TerminalConfig> {
  static constexpr std::string_view name = "TerminalConfig";
  static constexpr auto fields = std::make_tuple(optional("kind", &TerminalConfig::kind),
                                                 optional("command", &TerminalConfig::command));
};

template <>
struct RecordSchema<AppearanceConfig> {
  static constexpr std::string_view name = "AppearanceConfig";
  static constexpr auto fields =
      std::make_tuple(optional("themeColor", &AppearanceConfig::theme_color),
                      optional("interfaceFont", &AppearanceConfig::interface_font),
                      optional("colorMode", &AppearanceConfig::color_mode),
                      optional("language", &AppearanceConfig::language),
                      omitted_at_default("projectOrder", &AppearanceConfig::project_order));
};

template <>
struct RecordSchema<McpConfig> {
  static constexpr std::string_view name = "McpConfig";
  static constexpr auto fields =
      std::make_tuple(omitted_at_default("allowAgentLaunch", &McpConfig::allow_agent_launch));
};

template <>
struct RecordSchema<AppConfig> {
  static constexpr std::string_view name = "AppConfig";
  static constexpr auto fields = std::make_tuple(
      optional("projects", &AppConfig::projects), optional("categories", &AppConfig::categories),
      optional("editors", &AppConfig::editors),
      optional("defaultEditorId", &AppConfig::default_editor_id),
      optional("terminals", &AppConfig::terminals),
      optional("defaultTerminalId", &AppConfig::default_terminal_id),
      optional("terminal", &AppConfig::terminal), optional("appearance", &AppConfig::appearance),
      omitted_at_default("mcp", &AppConfig::mcp));
};

}  // namespace velto::json
