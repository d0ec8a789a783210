#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "support/file_lock.hpp"
#include "support/os_error.hpp"

namespace velto {

struct FileLock::Handle {
  int fd;
};

// flock has no timed wait: the lock is tried again after pauses that start short, since most
// holders write one document and let go within a millisecond or two.
Result<std::unique_ptr<FileLock>> FileLock::acquire(const std::filesystem::path& lock_file,
                                                    std::chrono::milliseconds limit) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::chrono::microseconds pause{50};
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      ::close(fd);
      return fail(os_error_text(error));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return fail(lock_wait_expired(lock_file, limit));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(5'000));
  }
  return std::unique_ptr<FileLock>(new FileLock(std::make_unique<Handle>(Handle{fd})));
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

// Closing the file lets the lock go.
FileLock::~FileLock() {
  ::close(handle_->fd);
}

}  // namespace velto
