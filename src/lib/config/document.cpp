/*
 * Supplies the default configuration values and converts whole documents to and from JSON through
 * the record schemas.
 */
#include "config/document.hpp"

namespace velto {

std::vector<ProjectCategory> default_categories() {
  return {{"category-1", "分类 1"}, {"category-2", "分类 2"}};
}

std::vector<TerminalPreset> default_terminals() {
  return {{"cmd", "Command Prompt", "cmd", "cmd.exe"},
          {"powershell", "PowerShell", "powershell", "powershell.exe"}};
}

AppearanceConfig default_appearance() {
  return AppearanceConfig{};
}

AppConfig default_document() {
  AppConfig config;
  // AppConfig's initialisers have already filled the list, so front() exists: the "cmd" preset,
  // whose kind "cmd" and command "cmd.exe" replace the "system" fallback below.
  const TerminalPreset& first = config.terminals.front();
  config.default_terminal_id = first.id;
  config.terminal = TerminalConfig{first.kind, first.command};
  return config;
}

Result<AppConfig> parse_document(std::string_view text) {
  try {
    // Only JsonError becomes a failed result; any other exception passes through to the caller.
    return json::read_text<AppConfig>(text);
  } catch (const json::JsonError& error) {
    return fail(error.message());
  }
}

std::string document_file_text(const AppConfig& config) {
  return json::to_text(config, json::Writer::Layout::Indented);
}

std::string document_compact_text(const AppConfig& config) {
  return json::to_text(config, json::Writer::Layout::Compact);
}

}  // namespace velto
