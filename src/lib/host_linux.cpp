#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "host.hpp"

namespace velto {

Result<std::filesystem::path> user_config_root() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    std::filesystem::path path(xdg);
    // Relative values are invalid by the XDG rules and are ignored.
    if (path.is_absolute()) return path;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".config";
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return std::filesystem::path(found->pw_dir) / ".config";
  }
  return fail("无法确定用户配置文件夹: HOME 未设置");
}

}  // namespace velto
