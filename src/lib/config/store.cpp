#include "config/store.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "support/desktop_language.hpp"
#include "support/files.hpp"
#include "support/os_error.hpp"
#include "support/path_name.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace velto {
namespace {

constexpr const char* kParseFailedPrefix = "配置文件解析失败: ";
constexpr const char* kUnreadableSourcePrefix = "无法读取文件: ";
constexpr const char* kInvalidSourcePrefix = "配置文件格式不正确: ";
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
constexpr const char* kUnknownProject = "未找到项目: ";

// The system reads a path only up to its first NUL: such a text would name another file.
bool contains_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A file the document cannot be read from may still hold the user's only copy of their cards
// (a hand edit gone wrong): keep it beside the file before it is overwritten.
Status keep_unreadable_document(const std::filesystem::path& file) {
  if (!path_exists(file)) return {};
  auto bytes = read_file(file);
  if (!bytes) return {};  // what cannot be read cannot be kept; the write will tell
  if (is_valid_utf8(bytes.value()) && parse_document(bytes.value())) return {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const std::string stem = file.filename().string() + ".invalid-" + std::to_string(seconds);
  std::filesystem::path backup = file.parent_path() / stem;
  for (int suffix = 2; path_exists(backup); ++suffix) {
    backup = file.parent_path() / (stem + "-" + std::to_string(suffix));
  }
  return replace_file(backup, bytes.value());
}

// Saves within this process are serialised, and each one notes what it wrote before the lock is
// let go, so a look at the file under the same lock never finds a save of ours half-noted.
std::mutex& file_lock() {
  static std::mutex mutex;
  return mutex;
}

// FNV-1a over the bytes, with their length: accidental equality of two different texts is out of
// reach, and whoever could forge one can write the file anyway.
std::string revision_of(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  char text[40];
  char* end = std::to_chars(text, text + 20, bytes.size(), 16).ptr;
  *end++ = '-';
  end = std::to_chars(end, text + sizeof text, hash, 16).ptr;
  return std::string(text, end);
}

// What a file held when this process last wrote or looked at it, by revision (nullopt: it could
// not be read), so that a large document is not kept twice in memory.
using NotedRevision = std::optional<std::string>;

std::map<std::filesystem::path, NotedRevision>& noted_revisions() {
  static std::map<std::filesystem::path, NotedRevision> revisions;
  return revisions;
}

NotedRevision current_revision(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::nullopt;
  return revision_of(bytes.value());
}

// The revision of a document with every card's stamp taken out.
std::string revision_without_stamps(AppConfig config) {
  for (Project& project : config.projects)
    project.last_opened_at.reset();
  return revision_of(document_file_text(config));
}

// The document in the file, or nothing when there is none or it does not read as one.
std::optional<AppConfig> stored_document(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes || !is_valid_utf8(bytes.value())) return std::nullopt;
  auto config = parse_document(bytes.value());
  if (!config) return std::nullopt;
  return std::move(config.value());
}

// Call with the file lock held.
Result<std::string> write_document(const std::filesystem::path& file, const AppConfig& config) {
  if (Status kept = keep_unreadable_document(file); !kept) return kept.failure();
  std::string text = document_file_text(config);
  if (Status replaced = replace_file(file, text); !replaced) return replaced.failure();
  std::string revision = revision_of(text);
  noted_revisions()[file] = revision;
  return revision;
}

// Agents read the document many times a second and it seldom changes between their calls: the
// last text that parsed is kept with its document, so the same text is neither checked nor
// parsed again, and readers share that one document instead of copying it.
Result<std::shared_ptr<const AppConfig>> parse_document_once(std::string text) {
  static std::mutex mutex;
  static std::string last_text;
  static std::shared_ptr<const AppConfig> last_document;
  {
    const std::lock_guard lock(mutex);
    if (last_document && last_text == text) return last_document;
  }
  if (!is_valid_utf8(text)) return fail(kNotUtf8);
  auto config = parse_document(text);
  if (!config) return fail(kParseFailedPrefix + config.error());
  auto document = std::make_shared<const AppConfig>(std::move(config.value()));
  const std::lock_guard lock(mutex);
  last_text = std::move(text);
  last_document = document;
  return document;
}

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(bytes.value())) return fail(kNotUtf8);
  return bytes;
}

Result<std::filesystem::path> config_path(const Host& host) {
  auto folder = host.config_folder();
  if (!folder) return folder;
  if (Status created = create_folders(folder.value()); !created) return created.failure();
  return folder.value() / "velto.json";
}

Result<std::shared_ptr<const AppConfig>> load_shared_config(const Host& host) {
  auto path = config_path(host);
  if (!path) return path.failure();
  if (!path_exists(path.value())) {
    static const auto defaults = std::make_shared<const AppConfig>(default_document());
    return defaults;
  }
  auto bytes = read_file(path.value());
  if (!bytes) return bytes.failure();
  return parse_document_once(std::move(bytes.value()));
}

Result<AppConfig> load_config(const Host& host) {
  auto document = load_shared_config(host);
  if (!document) return document.failure();
  return AppConfig(*document.value());
}

Result<AppConfig> load_config_for_interface(const Host& host) {
  auto path = config_path(host);
  if (!path) return path.failure();
  if (path_exists(path.value())) return load_config(host);
  AppConfig config = default_document();
  config.appearance.language = desktop_interface_language();
  return config;
}

Status save_config(const Host& host, const AppConfig& config) {
  auto revision = save_config_with_revision(host, config);
  if (!revision) return revision.failure();
  return {};
}

Result<std::string> save_config_with_revision(const Host& host, const AppConfig& config) {
  auto path = config_path(host);
  if (!path) return path.failure();
  const std::lock_guard lock(file_lock());
  auto written = write_document(path.value(), config);
  if (!written) return written.failure();
  return revision_without_stamps(config);
}

Result<bool> save_config_if_unchanged(const Host& host, const AppConfig& config,
                                      const std::string& revision) {
  auto path = config_path(host);
  if (!path) return path.failure();
  const std::lock_guard lock(file_lock());
  const std::optional<AppConfig> stored = stored_document(path.value());
  if (!stored || revision_without_stamps(*stored) != revision) return false;
  AppConfig merged = config;
  for (Project& project : merged.projects) {
    const auto same = std::find_if(stored->projects.begin(), stored->projects.end(),
                                   [&](const Project& other) { return other.id == project.id; });
    if (same != stored->projects.end() && same->last_opened_at &&
        (!project.last_opened_at || *project.last_opened_at < *same->last_opened_at)) {
      project.last_opened_at = same->last_opened_at;
    }
  }
  auto written = write_document(path.value(), merged);
  if (!written) return written.failure();
  return true;
}

Result<std::int64_t> mark_project_opened(const Host& host, const std::string& project_id) {
  auto path = config_path(host);
  if (!path) return path.failure();
  const std::lock_guard lock(file_lock());
  if (!path_exists(path.value())) return fail(kUnknownProject + project_id);
  auto text = read_text_file(path.value());
  if (!text) return text.failure();
  auto config = parse_document(text.value());
  if (!config) return fail(kParseFailedPrefix + config.error());
  const auto project =
      std::find_if(config.value().projects.begin(), config.value().projects.end(),
                   [&](const Project& candidate) { return candidate.id == project_id; });
  if (project == config.value().projects.end()) return fail(kUnknownProject + project_id);
  const std::int64_t stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  project->last_opened_at = stamp;
  auto written = write_document(path.value(), config.value());
  if (!written) return written.failure();
  return stamp;
}

bool config_file_changed(const std::filesystem::path& file) {
  const std::lock_guard lock(file_lock());
  NotedRevision revision = current_revision(file);
  auto& noted = noted_revisions();
  const auto known = noted.find(file);
  if (known == noted.end()) {
    noted.emplace(file, std::move(revision));
    return false;
  }
  if (known->second == revision) return false;
  known->second = std::move(revision);
  return true;
}

Status export_config(const Host& host, const std::string& target_path) {
  auto path = config_path(host);
  if (!path) return path.failure();
  std::string text;
  if (path_exists(path.value())) {
    // Exported as stored, even a file the reader rejects: the copy is the user's way out.
    auto stored = read_text_file(path.value());
    if (!stored) return stored.failure();
    text = std::move(stored.value());
  } else {
    text = document_file_text(default_document());
  }
  if (contains_nul(target_path)) return fail(os_error_text(EINVAL));
  return replace_file(path_from_utf8(target_path), text);
}

Result<AppConfig> import_config(const Host& host, const std::string& source_path) {
  if (contains_nul(source_path)) return fail(kUnreadableSourcePrefix + os_error_text(EINVAL));
  auto text = read_text_file(path_from_utf8(source_path));
  if (!text) return fail(kUnreadableSourcePrefix + text.error());
  auto config = parse_document(text.value());
  if (!config) return fail(kInvalidSourcePrefix + config.error());
  if (Status saved = save_config(host, config.value()); !saved) return saved.failure();
  return config;
}

std::vector<FolderEntry> filter_dirs(const std::vector<std::string>& paths) {
  std::vector<FolderEntry> folders;
  for (const std::string& path : paths) {
    if (contains_nul(path)) continue;
    std::error_code error;
    if (!std::filesystem::is_directory(path_from_utf8(path), error)) continue;
    std::string name = last_component(path);
    folders.push_back({path, name.empty() ? path : std::move(name)});
  }
  return folders;
}

}  // namespace velto
