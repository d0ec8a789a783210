#pragma once

#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velto {

// An exclusive lock that every process on the machine respects: a lock file beside what it
// guards, held open and locked until the FileLock goes. The file stays behind; it holds nothing.
// Threads of one process exclude each other too, since each lock opens the file afresh.
class FileLock {
 public:
  // Waits until the lock is free. The error is the system's message.
  static Result<std::unique_ptr<FileLock>> acquire(const std::filesystem::path& lock_file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  struct Handle;
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace velto
