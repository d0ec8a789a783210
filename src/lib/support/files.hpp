#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velto {

// The whole file as bytes; the error is the system's message.
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces the file's whole content so that readers see either the old or the new content,
// never a mix: the bytes go to a temporary file beside the target, reach the disk, and the
// temporary file is renamed over the target. A symbolic link is followed, so the file it points
// to is replaced and the link stays. An existing file keeps its permissions.
Status replace_file(const std::filesystem::path& path, std::string_view contents);

// Creates the folder and those above it that are missing; one that exists is fine. The error is
// the system's message for the folder asked for (on Windows with the Windows error's number).
Status create_folders(const std::filesystem::path& folder);

// Gives `file` the permissions `model` has, so that a file kept beside the configuration file is
// no more readable than it. Nothing happens when either is missing. On Windows both take the
// folder's inherited access rules, so there is nothing to copy.
void match_permissions(const std::filesystem::path& file, const std::filesystem::path& model);

// The final target of a chain of symbolic links (the path itself when it is no link).
std::filesystem::path follow_links(const std::filesystem::path& path);

}  // namespace velto
