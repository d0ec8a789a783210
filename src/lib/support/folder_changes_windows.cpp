#include <windows.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "support/folder_changes.hpp"
#include "support/os_error.hpp"

namespace velto {
namespace {

Failure last_os_failure() {
  return fail(
      os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
}

// Names and sizes cover a file written in place and one replaced by rename; last-write times
// alone would miss a rename that keeps the old time.
constexpr DWORD kEntryChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::filesystem::path folder_key(const std::filesystem::path& folder) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(folder, error);
  return error ? folder : canonical;
}

// One change-notification handle per folder, waited on together with an event that stop() sets.
class NotificationFolderChanges : public FolderChanges {
 public:
  explicit NotificationFolderChanges(HANDLE stop_event) : stop_event_(stop_event) {}
  ~NotificationFolderChanges() override {
    for (const Watched& watched : watched_)
      FindCloseChangeNotification(watched.handle);
    CloseHandle(stop_event_);
  }
  NotificationFolderChanges(const NotificationFolderChanges&) = delete;
  NotificationFolderChanges& operator=(const NotificationFolderChanges&) = delete;

  Status watch(const std::filesystem::path& folder) override {
    const auto key = folder_key(folder);
    // Always opened afresh: a handle left open on a removed folder holds it pending deletion,
    // where it still looks present to every question, and one on a folder since made again at
    // the path hears nothing of the new one. Closing lets a removal finish; the open then fails.
    if (const auto known = find(key); known != watched_.end()) close(known);
    // The stop event takes one of the handles a wait can take.
    if (watched_.size() + 1 >= MAXIMUM_WAIT_OBJECTS) {
      return fail(
          os_error_text(std::error_code(ERROR_TOO_MANY_OPEN_FILES, std::system_category())));
    }
    HANDLE handle = FindFirstChangeNotificationW(key.c_str(), FALSE, kEntryChanges);
    if (handle == INVALID_HANDLE_VALUE) return last_os_failure();
    watched_.push_back({key, handle});
    return {};
  }

  void unwatch(const std::filesystem::path& folder) override {
    // The open handle would hold a removed folder in its pending deletion, where nobody can make
    // it again; closing it lets the removal finish.
    const auto known = find(folder_key(folder));
    if (known != watched_.end()) close(known);
  }

  Wait wait(std::chrono::milliseconds timeout) override {
    std::vector<HANDLE> handles{stop_event_};
    for (const Watched& watched : watched_)
      handles.push_back(watched.handle);
    const DWORD limit = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
    const DWORD ready =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, limit);
    if (ready == WAIT_TIMEOUT) return Wait::TimedOut;
    // The stop event, or a failed wait (WAIT_FAILED lies beyond the handles).
    if (ready == WAIT_OBJECT_0 || ready >= WAIT_OBJECT_0 + handles.size()) return Wait::Stopped;
    // Every signalled folder is re-armed, so a change reported now is not reported again.
    for (const Watched& watched : watched_) {
      if (WaitForSingleObject(watched.handle, 0) == WAIT_OBJECT_0) {
        FindNextChangeNotification(watched.handle);
      }
    }
    return Wait::Changed;
  }

  void stop() override { SetEvent(stop_event_); }

 private:
  struct Watched {
    std::filesystem::path key;
    HANDLE handle;
  };

  std::vector<Watched>::iterator find(const std::filesystem::path& key) {
    return std::find_if(watched_.begin(), watched_.end(),
                        [&](const Watched& watched) { return watched.key == key; });
  }
  void close(std::vector<Watched>::iterator watched) {
    FindCloseChangeNotification(watched->handle);
    watched_.erase(watched);
  }

  HANDLE stop_event_;
  std::vector<Watched> watched_;
};

}  // namespace

Result<std::unique_ptr<FolderChanges>> FolderChanges::open() {
  HANDLE stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_event == nullptr) return last_os_failure();
  return std::unique_ptr<FolderChanges>(new NotificationFolderChanges(stop_event));
}

}  // namespace velto
