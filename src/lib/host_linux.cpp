#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "host.hpp"

namespace velto {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else `fallback` in the home
// folder.
std::optional<std::filesystem::path> base_folder(const char* variable, const char* fallback) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg) {
    std::filesystem::path path(xdg);
    // Relative values are invalid by the XDG rules and are ignored.
    if (path.is_absolute()) return path;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / fallback;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return std::filesystem::path(found->pw_dir) / fallback;
  }
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> user_config_root() {
  if (auto folder = base_folder("XDG_CONFIG_HOME", ".config")) return *std::move(folder);
  return fail("无法确定用户配置文件夹: HOME 未设置");
}

Result<std::filesystem::path> user_cache_root() {
  if (auto folder = base_folder("XDG_CACHE_HOME", ".cache")) return *std::move(folder);
  return fail("the cache folder is unknown: HOME is not set");
}

}  // namespace velto
