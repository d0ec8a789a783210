#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/document.hpp"
#include "host.hpp"
#include "json/record.hpp"
#include "support/result.hpp"

namespace velto {

// The file holds the one copy of the document: every load reads it afresh, so the window and
// the agent server always see each other's saves. (The last text read is kept with its parsed
// document only to skip parsing the very same text again.)

// Where velto.json lives; creates the configuration folder on the way.
Result<std::filesystem::path> config_path(const Host& host);

Result<AppConfig> load_config(const Host& host);
// The document the window and `velto invoke load_config` show: the stored one, or before the
// first save the default document in the desktop's language (nothing is written for it).
Result<AppConfig> load_config_for_interface(const Host& host);
// The same document, read-only and possibly shared with other loads of the same file text: for
// readers that change nothing and need no copy of their own.
Result<std::shared_ptr<const AppConfig>> load_shared_config(const Host& host);
Status save_config(const Host& host, const AppConfig& config);
// Saves as save_config does and answers the revision of what it wrote: a short text that names the
// document apart from its cards' `lastOpenedAt` stamps, so a later save_config_if_unchanged can
// tell whether anyone changed it since. Launching a card changes only its stamp, which must not
// make an agent's change impossible to undo.
Result<std::string> save_config_with_revision(const Host& host, const AppConfig& config);
// Saves only while the file still holds the document `revision` names, its stamps aside; false,
// writing nothing, when it does not (changed, replaced or gone since). A stamp in the file newer
// than the one `config` carries for the same card is kept.
Result<bool> save_config_if_unchanged(const Host& host, const AppConfig& config,
                                      const std::string& revision);
// Stamps the card `project_id` as launched or opened now: only its `lastOpenedAt` changes in the
// file, under the same lock as every save. Answers the stamp, milliseconds since the epoch.
Result<std::int64_t> mark_project_opened(const Host& host, const std::string& project_id);

// Whether the file at `file` changed since this process last saved it or last asked this about it.
// Saves by this process are noted under the same lock as they are written, so a save of our own
// is never taken for someone else's. The first question about a file only takes note of it.
bool config_file_changed(const std::filesystem::path& file);
Status export_config(const Host& host, const std::string& target_path);
Result<AppConfig> import_config(const Host& host, const std::string& source_path);

struct FolderEntry {
  std::string path;
  std::string name;
  bool operator==(const FolderEntry&) const = default;
  // As test failures show it.
  friend std::ostream& operator<<(std::ostream& out, const FolderEntry& entry) {
    return out << "{" << entry.path << " | " << entry.name << "}";
  }
};

// The given paths that name existing folders, each with the folder's own name.
std::vector<FolderEntry> filter_dirs(const std::vector<std::string>& paths);

// A whole file as text: its bytes must be UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace velto

namespace velto::json {

template <>
struct RecordSchema<FolderEntry> {
  static constexpr std::string_view name = "FolderEntry";
  static constexpr auto fields =
      std::make_tuple(required("path", &FolderEntry::path), required("name", &FolderEntry::name));
};

}  // namespace velto::json
