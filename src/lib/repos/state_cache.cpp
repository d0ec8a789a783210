#include "repos/state_cache.hpp"

#include <cstdint>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "json/value.hpp"
#include "json/writer.hpp"
#include "support/files.hpp"
#include "support/os_error.hpp"

namespace velto::repos {
namespace {

namespace fs = std::filesystem;

// Raised whenever the kept states' shape changes: a file of another version reads as empty.
constexpr int kCacheVersion = 1;

bool is_count(const nlohmann::json& value) {
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

std::optional<std::optional<std::size_t>> count_or_null(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::size_t>();
  if (!is_count(value)) return std::nullopt;
  return std::optional<std::size_t>(value.get<std::size_t>());
}

// A kept state as the page receives it, or none when the file was altered out of its shape.
std::optional<RepositoryState> kept_state(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto branch = value.find("branch");
  const auto detached = value.find("detached");
  const auto changed = value.find("changed");
  const auto capped = value.find("changedCapped");
  const auto ahead = value.find("ahead");
  const auto behind = value.find("behind");
  const auto end = value.end();
  if (branch == end || detached == end || changed == end || capped == end || ahead == end ||
      behind == end) {
    return std::nullopt;
  }
  if (!(branch->is_null() || branch->is_string()) || !detached->is_boolean() ||
      !is_count(*changed) || !capped->is_boolean()) {
    return std::nullopt;
  }
  const auto ahead_count = count_or_null(*ahead);
  const auto behind_count = count_or_null(*behind);
  if (!ahead_count || !behind_count) return std::nullopt;
  RepositoryState state;
  if (branch->is_string()) state.branch = branch->get<std::string>();
  state.detached = detached->get<bool>();
  state.changed = changed->get<std::size_t>();
  state.changed_capped = capped->get<bool>();
  state.ahead = *ahead_count;
  state.behind = *behind_count;
  return state;
}

// The kept states by path; empty for any file that is not wholly this version's.
nlohmann::json read_cache(const fs::path& file) {
  const auto empty = nlohmann::json::object();
  auto bytes = read_file(file);
  if (!bytes) return empty;
  // The program's own reader: bad syntax, bytes that are not UTF-8 and runaway nesting fail.
  auto parsed = json::parse_value(bytes.value());
  if (!parsed || !parsed.value().is_object()) return empty;
  const nlohmann::json& cache = parsed.value();
  const auto version = cache.find("version");
  const auto states = cache.find("states");
  if (version == cache.end() || *version != kCacheVersion || states == cache.end() ||
      !states->is_object()) {
    return empty;
  }
  return *states;
}

}  // namespace

Status keep_states(const fs::path& folder,
                   const std::vector<std::pair<std::string, StateOrError>>& states) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    if (Status made = create_folders(folder); !made) return made;
    fs::permissions(folder, fs::perms::owner_all, error);
    if (error) return fail(os_error_text(error));
  }
  nlohmann::json readable = nlohmann::json::object();
  for (const auto& [path, state] : states) {
    if (state) readable[path] = state_json(state);
  }
  const fs::path file = folder / kStateCacheName;
  // The replaced file passes its permissions on, so the states are never readable by others,
  // not even in the first write's temporary file.
  if (!fs::exists(fs::symlink_status(file, error))) {
    if (Status created = replace_file(file, ""); !created) return created;
  }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, error);
  if (error) return fail(os_error_text(error));
  const std::string text = json::write_compact(
      nlohmann::json{{"states", std::move(readable)}, {"version", kCacheVersion}});
  // A window reads again at every regained focus; most reads find what the file already holds.
  if (auto held = read_file(file); held && held.value() == text) return {};
  return replace_file(file, text);
}

std::vector<std::pair<std::string, StateOrError>> kept_states(
    const fs::path& folder, const std::vector<std::string>& paths) {
  const nlohmann::json cache = read_cache(folder / kStateCacheName);
  std::vector<std::pair<std::string, StateOrError>> found;
  for (const std::string& path : paths) {
    const auto kept = cache.find(path);
    if (kept == cache.end()) continue;
    std::optional<RepositoryState> state = kept_state(*kept);
    // One entry out of shape means the file was altered: none of it is trusted.
    if (!state) return {};
    found.emplace_back(path, *std::move(state));
  }
  return found;
}

}  // namespace velto::repos
