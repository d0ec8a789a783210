#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velto {

// How long any Velto process waits for a lock another one holds before it gives up and says so:
// long enough for the slowest honest writer (a large document on a slow disk), short enough
// that a stuck process is reported instead of freezing whoever waits behind it.
inline constexpr std::chrono::milliseconds kLockWaitLimit{5'000};

// An exclusive lock that every process on the machine respects: a lock file beside what it
// guards, held open and locked until the FileLock goes. The file stays behind; it holds nothing.
// Threads of one process exclude each other too, since each lock opens the file afresh.
class FileLock {
 public:
  // Waits until the lock is free, at most `limit`. The error is the system's message, or, when
  // the wait ran out, a text in both languages naming the lock file.
  static Result<std::unique_ptr<FileLock>> acquire(
      const std::filesystem::path& lock_file, std::chrono::milliseconds limit = kLockWaitLimit);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  struct Handle;
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The failure text of a wait that ran out.
std::string lock_wait_expired(const std::filesystem::path& lock_file,
                              std::chrono::milliseconds limit);

}  // namespace velto
