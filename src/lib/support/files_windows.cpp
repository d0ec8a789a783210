/*
 * Does the file and folder work through the Win32 API, so that failures carry the system's own
 * error numbers. A replacement goes link target, temporary file, flush, close, then move over the
 * target; the order matters, since the temporary file is opened without sharing and cannot be
 * moved while its handle is open. Missing folders are made from the deepest existing parent
 * downwards.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include "support/files.hpp"
#include "support/os_error.hpp"

namespace velto {
namespace {

// Has to run straight after the failed call, before another one overwrites the thread's last
// error.
Failure last_os_failure() {
  return fail(
      os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  // Unlike the destructor, tells whether closing worked; the handle is given up either way, so it
  // is not closed twice.
  bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_;
};

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  // Sharing everything lets the file be opened while another program has it open for writing,
  // provided that program shares reading.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return last_os_failure();
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) return last_os_failure();
    // A successful read of 0 bytes marks the end of the file.
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  return bytes;
}

Status replace_file(const std::filesystem::path& path, std::string_view contents) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target = follow_links(path);
  // Built as wide text, so that a name outside the ANSI code page survives. The process id and
  // counter tell concurrent replacements apart.
  const std::filesystem::path temporary =
      target.parent_path() /
      (target.filename().wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
       std::to_wstring(counter++));
  // CREATE_NEW fails on a name already taken, and share mode 0 keeps others from opening the
  // unfinished file.
  Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return last_os_failure();
  auto abandon = [&temporary]() {
    // Read before DeleteFileW, which may set an error of its own.
    const Failure failure = last_os_failure();
    DeleteFileW(temporary.c_str());
    return failure;
  };
  while (!contents.empty()) {
    DWORD written = 0;
    // WriteFile counts in 32 bits, so each call gets at most 1 GiB: a text of 2.5 GiB takes at
    // least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    if (!WriteFile(file.get(), contents.data(), chunk, &written, nullptr)) return abandon();
    contents.remove_prefix(written);
  }
  // Flushed before the move, so that the target's name does not come to stand for content that is
  // not yet on disk.
  if (!FlushFileBuffers(file.get())) return abandon();
  if (!file.close()) return abandon();
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return abandon();
  }
  return {};
}

namespace {

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it has to be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// 0 when the folder exists afterwards, else the Windows error for it. The C runtime's own
// folder creation would give an errno value instead, not the system's number.
DWORD make_folder(const std::filesystem::path& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  // A plain file of that name gives the same error, and then it stays an error.
  if (error == ERROR_ALREADY_EXISTS) return is_folder(folder) ? 0 : error;
  if (error != ERROR_PATH_NOT_FOUND) return error;
  // With only C:\a present, C:\a\b\c fails first, the call for C:\a\b succeeds, and the second try
  // makes c. A root is its own parent, which ends the recursion.
  const std::filesystem::path parent = folder.parent_path();
  // A parent that cannot be made leaves the folder's own error the one to tell.
  if (parent.empty() || parent == folder || make_folder(parent) != 0) return error;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD retry_error = GetLastError();
  // Another process may have made the folder between the two tries; that counts as success.
  return retry_error == ERROR_ALREADY_EXISTS && is_folder(folder) ? 0 : retry_error;
}

}  // namespace

void match_permissions(const std::filesystem::path&, const std::filesystem::path&) {}

Status create_folders(const std::filesystem::path& folder) {
  const DWORD error = make_folder(folder);
  if (error == 0) return {};
  return fail(os_error_text(std::error_code(static_cast<int>(error), std::system_category())));
}

}  // namespace velto
