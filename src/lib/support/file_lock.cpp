/*
 * Words the failure that both versions of FileLock::acquire return when their wait runs out.
 */
#include "support/file_lock.hpp"

#include "support/paths.hpp"

namespace velto {

std::string lock_wait_expired(const std::filesystem::path& lock_file,
                              std::chrono::milliseconds limit) {
  const std::string file = path_to_utf8(lock_file);
  // Rounded up to whole seconds: 5000 ms gives 5, 5001 ms gives 6.
  const std::string seconds = std::to_string((limit.count() + 999) / 1000);
  return "Another Velto process held the lock file " + file + " for more than " + seconds +
         " s / 另一个 Velto 进程占用锁文件 " + file + " 超过 " + seconds + " 秒";
}

}  // namespace velto
