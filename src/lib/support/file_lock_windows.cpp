#include <windows.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "support/file_lock.hpp"
#include "support/os_error.hpp"

namespace velto {

struct FileLock::Handle {
  HANDLE file;
};

namespace {

std::string system_text(DWORD error) {
  return os_error_text(std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

// LockFileEx waits without a bound or fails at once: the lock is tried again after pauses that
// start short, since most holders write one document and let go within a millisecond or two.
Result<std::unique_ptr<FileLock>> FileLock::acquire(const std::filesystem::path& lock_file,
                                                    std::chrono::milliseconds limit) {
  HANDLE file = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(system_text(GetLastError()));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::chrono::microseconds pause{50};
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      CloseHandle(file);
      return fail(system_text(error));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      return fail(lock_wait_expired(lock_file, limit));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(5'000));
  }
  return std::unique_ptr<FileLock>(new FileLock(std::make_unique<Handle>(Handle{file})));
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

// Closing the handle lets the lock go.
FileLock::~FileLock() {
  CloseHandle(handle_->file);
}

}  // namespace velto
