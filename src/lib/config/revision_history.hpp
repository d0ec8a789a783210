#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The texts of velto.json that were handed out with their revision, so that a save made from one
// of them (by the window, or by a script through `velto invoke`, in another process) can be merged
// against it after the file moved on. Kept in `velto-revisions` beside velto.json, one file per
// revision, readable by no one who cannot read velto.json; only the most recent are kept.
// Losing them costs nothing but a save that asks to be made again.

inline constexpr std::size_t kKeptRevisions = 32;

// The revision of a text: its length and a 64-bit FNV-1a hash, as hex. Accidental equality of two
// texts is out of reach, and whoever could forge one can write the file anyway.
std::string text_revision(std::string_view text);

// Keeps `text` as the revision `revision` of `config_file` (best effort: a folder that cannot be
// written keeps nothing), and lets the oldest kept texts go.
void keep_revision(const std::filesystem::path& config_file, const std::string& revision,
                   std::string_view text);
// The text kept for `revision`, if any.
std::optional<std::string> kept_revision(const std::filesystem::path& config_file,
                                         const std::string& revision);

}  // namespace velto
