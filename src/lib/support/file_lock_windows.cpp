#include <windows.h>

#include <system_error>

#include "support/file_lock.hpp"
#include "support/os_error.hpp"

namespace velto {

struct FileLock::Handle {
  HANDLE file;
};

Result<std::unique_ptr<FileLock>> FileLock::acquire(const std::filesystem::path& lock_file) {
  HANDLE file = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fail(
        os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
  }
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return fail(os_error_text(std::error_code(static_cast<int>(error), std::system_category())));
  }
  return std::unique_ptr<FileLock>(new FileLock(std::make_unique<Handle>(Handle{file})));
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

// Closing the handle lets the lock go.
FileLock::~FileLock() {
  CloseHandle(handle_->file);
}

}  // namespace velto
