#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/file_lock.hpp"
#include "support/os_error.hpp"

namespace velto {

struct FileLock::Handle {
  int fd;
};

Result<std::unique_ptr<FileLock>> FileLock::acquire(const std::filesystem::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  return std::unique_ptr<FileLock>(new FileLock(std::make_unique<Handle>(Handle{fd})));
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

// Closing the file lets the lock go.
FileLock::~FileLock() {
  ::close(handle_->fd);
}

}  // namespace velto
