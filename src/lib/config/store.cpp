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

#include "config/document_merge.hpp"
#include "config/revision_history.hpp"
#include "support/desktop_language.hpp"
#include "support/file_lock.hpp"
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

constexpr std::string_view kLockName = "velto.json.lock";
constexpr const char* kUnknownRevision =
    "The configuration changed in a way this save cannot be merged with; load it again and "
    "repeat the change / 配置已在别处更改，无法合并此次保存；请重新加载后再改";

// What each configuration file held when this process last wrote or looked at it, by revision
// (nullopt: it could not be read), so that the window's watch does not take a save of its own
// for someone else's. A save notes what it wrote under this lock before letting it go.
std::mutex& noted_lock() {
  static std::mutex mutex;
  return mutex;
}

using NotedRevision = std::optional<std::string>;

std::map<std::filesystem::path, NotedRevision>& noted_revisions() {
  static std::map<std::filesystem::path, NotedRevision> revisions;
  return revisions;
}

NotedRevision current_revision(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::nullopt;
  return text_revision(bytes.value());
}

// What the file holds while the lock is held: its text ("" when there is no file) and, when it
// reads as one, its document (the default document when there is no file).
struct StoredFile {
  bool exists = false;
  std::string text;
  std::optional<AppConfig> document;
  // Why the text is no document, when it is not.
  std::string problem;

  Status readable() const { return document ? Status() : fail(problem); }
};

Result<StoredFile> read_stored(const std::filesystem::path& file) {
  StoredFile stored;
  if (!path_exists(file)) {
    stored.document = default_document();
    return stored;
  }
  auto bytes = read_file(file);
  if (!bytes) return bytes.failure();
  stored.exists = true;
  stored.text = std::move(bytes.value());
  if (!is_valid_utf8(stored.text)) {
    stored.problem = kNotUtf8;
    return stored;
  }
  auto config = parse_document(stored.text);
  if (config) {
    stored.document = std::move(config.value());
  } else {
    stored.problem = kParseFailedPrefix + config.error();
  }
  return stored;
}

// What the window shows before the first save: the default document in the desktop's language.
AppConfig first_start_document() {
  AppConfig config = default_document();
  config.appearance.language = desktop_interface_language();
  return config;
}

// The one place velto.json is written: under the lock file, `decide` sees what the file holds
// now and answers the document to write, or none to write nothing, or a failure.
using WriteDecision = Result<std::optional<AppConfig>>;

// `hand_out`: the revision written goes back to the window, which may merge a later save
// against it, so its text is kept (revision_history).
Result<std::optional<RevisedDocument>> write_under_lock(
    const Host& host, const std::function<WriteDecision(const StoredFile&)>& decide,
    bool hand_out = false) {
  auto path = config_path(host);
  if (!path) return path.failure();
  const std::filesystem::path& file = path.value();
  auto lock = FileLock::acquire(file.parent_path() / kLockName);
  if (!lock) return lock.failure();
  auto stored = read_stored(file);
  if (!stored) return stored.failure();
  auto decision = decide(stored.value());
  if (!decision) return decision.failure();
  if (!decision.value()) return std::optional<RevisedDocument>();
  AppConfig& config = *decision.value();
  if (Status kept = keep_unreadable_document(file); !kept) return kept.failure();
  std::string text = document_file_text(config);
  std::string revision = text_revision(text);
  {
    const std::lock_guard noted(noted_lock());
    if (Status replaced = replace_file(file, text); !replaced) return replaced.failure();
    noted_revisions()[file] = revision;
  }
  if (hand_out) keep_revision(file, revision, text);
  return std::optional<RevisedDocument>(RevisedDocument{std::move(config), std::move(revision)});
}

// The document a revision handed out by load_config_with_revision names, while it is known.
std::optional<AppConfig> document_of_revision(const std::filesystem::path& file,
                                              const std::string& revision) {
  if (revision == text_revision("")) return first_start_document();
  auto text = kept_revision(file, revision);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto config = parse_document(*text);
  if (!config) return std::nullopt;
  return std::move(config.value());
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
  return first_start_document();
}

Result<RevisedDocument> load_config_with_revision(const Host& host) {
  auto path = config_path(host);
  if (!path) return path.failure();
  if (!path_exists(path.value())) return RevisedDocument{first_start_document(), text_revision("")};
  auto bytes = read_file(path.value());
  if (!bytes) return bytes.failure();
  std::string revision = text_revision(bytes.value());
  keep_revision(path.value(), revision, bytes.value());
  auto document = parse_document_once(std::move(bytes.value()));
  if (!document) return document.failure();
  return RevisedDocument{AppConfig(*document.value()), std::move(revision)};
}

Result<RevisedDocument> edit_config(const Host& host, const DocumentEdit& edit) {
  auto written = write_under_lock(host, [&](const StoredFile& stored) -> WriteDecision {
    if (Status readable = stored.readable(); !readable) return readable.failure();
    AppConfig document = *stored.document;
    if (Status edited = edit(document); !edited) return edited.failure();
    return std::optional<AppConfig>(std::move(document));
  });
  if (!written) return written.failure();
  return std::move(*written.value());
}

Status save_config(const Host& host, const AppConfig& config) {
  auto written = write_under_lock(
      host, [&](const StoredFile&) -> WriteDecision { return std::optional<AppConfig>(config); });
  if (!written) return written.failure();
  return {};
}

Result<RevisedDocument> save_config_merged(const Host& host, const AppConfig& page,
                                           const std::string& base_revision) {
  auto path = config_path(host);
  if (!path) return path.failure();
  const std::filesystem::path& file = path.value();
  auto written = write_under_lock(
      host,
      [&](const StoredFile& stored) -> WriteDecision {
        if (Status readable = stored.readable(); !readable) return readable.failure();
        // Before the first save the window showed the document in the desktop's language.
        const AppConfig current = stored.exists ? *stored.document : first_start_document();
        if (base_revision == text_revision(stored.text)) {
          return std::optional<AppConfig>(merge_documents(current, page, current));
        }
        const std::optional<AppConfig> base = document_of_revision(file, base_revision);
        if (!base) return fail(kUnknownRevision);
        return std::optional<AppConfig>(merge_documents(*base, page, current));
      },
      true);
  if (!written) return written.failure();
  return std::move(*written.value());
}

std::string revision_ignoring_stamps(AppConfig config) {
  for (Project& project : config.projects)
    project.last_opened_at.reset();
  return text_revision(document_file_text(config));
}

Result<bool> save_config_if_unchanged(const Host& host, const AppConfig& config,
                                      const std::string& revision) {
  auto written = write_under_lock(host, [&](const StoredFile& stored) -> WriteDecision {
    if (!stored.exists || !stored.document ||
        revision_ignoring_stamps(*stored.document) != revision) {
      return std::optional<AppConfig>();
    }
    AppConfig merged = config;
    for (Project& project : merged.projects) {
      const auto& kept = stored.document->projects;
      const auto same = std::find_if(kept.begin(), kept.end(),
                                     [&](const Project& other) { return other.id == project.id; });
      if (same != kept.end() && same->last_opened_at &&
          (!project.last_opened_at || *project.last_opened_at < *same->last_opened_at)) {
        project.last_opened_at = same->last_opened_at;
      }
    }
    return std::optional<AppConfig>(std::move(merged));
  });
  if (!written) return written.failure();
  return written.value().has_value();
}

Result<std::int64_t> mark_project_opened(const Host& host, const std::string& project_id) {
  std::int64_t stamp = 0;
  auto written = write_under_lock(host, [&](const StoredFile& stored) -> WriteDecision {
    if (!stored.exists) return fail(kUnknownProject + project_id);
    if (Status readable = stored.readable(); !readable) return readable.failure();
    AppConfig config = *stored.document;
    const auto project =
        std::find_if(config.projects.begin(), config.projects.end(),
                     [&](const Project& candidate) { return candidate.id == project_id; });
    if (project == config.projects.end()) return fail(kUnknownProject + project_id);
    stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
    project->last_opened_at = stamp;
    return std::optional<AppConfig>(std::move(config));
  });
  if (!written) return written.failure();
  return stamp;
}

bool config_file_changed(const std::filesystem::path& file) {
  const std::lock_guard lock(noted_lock());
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
