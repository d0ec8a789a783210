/*
 * Finds the one card a command line text means. find_card compares the text with each card's id,
 * title and folder; for the folder, both sides go through folder_key, so different spellings of
 * one path compare equal. The file system is not consulted.
 */
#include "cli/card_lookup.hpp"

#include <filesystem>

#include "support/ascii_case.hpp"
#include "support/paths.hpp"

namespace velto::cli {
namespace {

namespace fs = std::filesystem;

std::string expand_home(std::string_view folder, const std::optional<std::string>& home) {
  if (!home) return std::string(folder);
  if (folder == "~") return *home;
  // The slash stays with the rest: "~/src" with home "/home/me" gives "/home/me/src". A form like
  // "~other/src" is left as typed.
  if (folder.starts_with("~/")) return *home + std::string(folder.substr(1));
  return std::string(folder);
}

}  // namespace

std::string folder_key(std::string_view folder, const FolderContext& context) {
  fs::path path = path_from_utf8(expand_home(folder, context.home));
  // From "/a/c", the folder "../b" becomes "/a/c/../b" here and "/a/b" once normalised.
  if (path.is_relative()) path = path_from_utf8(context.current_folder) / path;
  path = path.lexically_normal();
  // "/a/b/" keeps an empty last component; a root keeps its separator.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path_to_utf8(path);
}

Result<const Project*> find_card(const std::vector<Project>& projects, std::string_view card,
                                 const FolderContext& context) {
  // An empty text names no folder, not the current one.
  const std::optional<std::string> wanted_folder =
      card.empty() ? std::nullopt : std::optional(folder_key(card, context));
  std::vector<const Project*> matches;
  for (const Project& project : projects) {
    // One condition for all three ways, so a card that matches by title and by folder is counted
    // once.
    if (project.id == card || equal_ignoring_ascii_case(project.title, card) ||
        (wanted_folder && folder_key(project.path, context) == *wanted_folder)) {
      matches.push_back(&project);
    }
  }
  // Points into projects, which must outlive the result.
  if (matches.size() == 1) return matches.front();
  const std::string quoted = "\"" + std::string(card) + "\"";
  if (matches.empty()) {
    std::string message = "no card has the id or title " + quoted;
    if (wanted_folder) message += " or the folder " + *wanted_folder;
    return fail(message);
  }
  std::string message = quoted + " matches " + std::to_string(matches.size()) + " cards:";
  for (const Project* project : matches) {
    message += "\n  " + project->id + "  " + project->title;
  }
  return fail(message);
}

}  // namespace velto::cli
