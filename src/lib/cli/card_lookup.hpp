#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/document.hpp"
#include "support/result.hpp"

namespace velto::cli {

// What a folder given on the command line is read against.
struct FolderContext {
  std::string current_folder;       // relative folders are taken from here
  std::optional<std::string> home;  // what "~" stands for; "~" stays as typed without it
};

// The folder as a comparable text: "~" expanded, made absolute, "." and ".." components and
// trailing separators gone. Purely textual: the folder need not exist, links are not followed.
std::string folder_key(std::string_view folder, const FolderContext& context);

// The one card that `card` names by its id, its title (ASCII letters in any case) or its folder
// (compared by `folder_key`). Errors name what was looked for, or list every card that matches.
Result<const Project*> find_card(const std::vector<Project>& projects, std::string_view card,
                                 const FolderContext& context);

}  // namespace velto::cli
