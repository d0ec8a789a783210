#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A document with the revision of the file text it came from or went to: a short text that
// names that exact text, and never part of the file itself.
struct RevisedDocument {
  AppConfig config;
  std::string revision;
};

// --- The write path. Every change of velto.json, from any Velto process, goes through these:
// the lock file beside it (velto.json.lock), what the file holds at that moment, the change,
// then the atomic replace. Nothing else writes the file. The lock is waited for at most
// kLockWaitLimit; call them off any thread that must keep answering meanwhile.

// A change to the document as the file holds it now (the default document when there is no
// file). A failure writes nothing and is the call's failure.
using DocumentEdit = std::function<Status(AppConfig& document)>;
// Fails, writing nothing, when the file does not read as a document.
Result<RevisedDocument> edit_config(const Host& host, const DocumentEdit& edit);
// Writes the whole document over whatever the file holds; a file that does not read as a
// document is kept beside it first.
Status save_config(const Host& host, const AppConfig& config);

// The document the window shows (as load_config_for_interface) with its revision, which is kept
// for a later save_config_merged, even from another process.
Result<RevisedDocument> load_config_with_revision(const Host& host);
// Saves the window's edit `page` of the document of `base_revision`, merged with whatever
// changed in the file since (merge_documents), and answers the document as written. Fails,
// writing nothing, when the file does not read as a document or the document of `base_revision`
// is no longer known.
Result<RevisedDocument> save_config_merged(const Host& host, const AppConfig& page,
                                           const std::string& base_revision);

// A revision that leaves out the cards' `lastOpenedAt` stamps, so a later
// save_config_if_unchanged can tell whether anyone changed the document since. Launching a card
// changes only its stamp, which must not make an agent's change impossible to undo.
std::string revision_ignoring_stamps(AppConfig config);
// Saves only while the file still holds the document `revision` (revision_ignoring_stamps)
// names; false, writing nothing, when it does not (changed, replaced or gone since). A stamp in
// the file newer than the one `config` carries for the same card is kept.
Result<bool> save_config_if_unchanged(const Host& host, const AppConfig& config,
                                      const std::string& revision);
// Stamps the card `project_id` as launched or opened now: only its `lastOpenedAt` changes.
// Answers the stamp, milliseconds since the epoch.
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
