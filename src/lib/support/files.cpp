#include "support/files.hpp"

namespace velto {

std::filesystem::path follow_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  // The same bound the kernel puts on link chains; a loop ends there and fails on opening.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) return current;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current;
}

}  // namespace velto
