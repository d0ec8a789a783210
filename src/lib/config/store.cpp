#include "config/store.hpp"

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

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

Status write_document(const std::filesystem::path& file, const AppConfig& config) {
  if (Status kept = keep_unreadable_document(file); !kept) return kept;
  return replace_file(file, document_file_text(config));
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
  std::error_code error;
  std::filesystem::create_directories(folder.value(), error);
  if (error) return fail(os_error_text(error));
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

Status save_config(const Host& host, const AppConfig& config) {
  auto path = config_path(host);
  if (!path) return path.failure();
  return write_document(path.value(), config);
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
