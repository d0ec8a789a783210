/*
 * Stores configuration texts under names computed from their content and hands them back by that
 * name. text_revision makes the name, keep_revision writes the file and then trims the folder, and
 * kept_revision reads a file and hashes it again before returning it. Failures are not reported: a
 * text is simply not kept, or not found.
 */
#include "config/revision_history.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "support/files.hpp"

namespace velto {
namespace {

constexpr std::string_view kHistoryFolder = "velto-revisions";

std::filesystem::path history_folder(const std::filesystem::path& config_file) {
  return config_file.parent_path() / kHistoryFolder;
}

// Only names this module made: a revision from a caller is never a path of its own choosing.
bool is_revision_name(std::string_view revision) {
  // text_revision makes at most 33 characters: 16 hex digits, a dash and 16 more. Dots and slashes
  // are refused below, so a name cannot lead out of the folder.
  if (revision.empty() || revision.size() > 40) return false;
  return std::all_of(revision.begin(), revision.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
  });
}

void forget_oldest(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // A file whose time cannot be read, perhaps because another process just removed it, is left
    // out of the count.
    const auto written = entry.last_write_time(error);
    if (!error) kept.emplace_back(written, entry.path());
  }
  if (kept.size() <= kKeptRevisions) return;
  std::sort(kept.begin(), kept.end());
  // With 34 files, indexes 0 and 1 go, the two oldest after the sort by write time.
  for (std::size_t i = 0; i + kKeptRevisions < kept.size(); ++i) {
    std::filesystem::remove(kept[i].second, error);
  }
}

}  // namespace

std::string text_revision(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : text) {
    // Plain char may be signed; without the cast a byte above 0x7f would be sign-extended and flip
    // the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  char digits[40];
  // Empty text gives "0-cbf29ce484222325", its length and then the untouched starting value.
  char* end = std::to_chars(digits, digits + 20, text.size(), 16).ptr;
  *end++ = '-';
  end = std::to_chars(end, digits + sizeof digits, hash, 16).ptr;
  return std::string(digits, end);
}

void keep_revision(const std::filesystem::path& config_file, const std::string& revision,
                   std::string_view text) {
  if (!is_revision_name(revision)) return;
  const std::filesystem::path folder = history_folder(config_file);
  const std::filesystem::path file = folder / (revision + ".json");
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    // Kept again: it counts as recent, so it outlives the texts kept since.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), error);
    return;
  }
  if (!create_folders(folder)) return;
  match_permissions(folder, config_file.parent_path());
  if (!replace_file(file, text)) return;
  match_permissions(file, config_file);
  forget_oldest(folder);
}

std::optional<std::string> kept_revision(const std::filesystem::path& config_file,
                                         const std::string& revision) {
  if (!is_revision_name(revision)) return std::nullopt;
  auto text = read_file(history_folder(config_file) / (revision + ".json"));
  // Hashing again rejects a file cut short or edited since, which would otherwise serve as a wrong
  // base for a merge.
  if (!text || text_revision(text.value()) != revision) return std::nullopt;
  return std::move(text.value());
}

}  // namespace velto
