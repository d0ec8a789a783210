#include <windows.h>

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

// One change-notification handle per folder, waited on together with an event that stop() sets.
class NotificationFolderChanges : public FolderChanges {
 public:
  explicit NotificationFolderChanges(HANDLE stop_event) : stop_event_(stop_event) {}
  ~NotificationFolderChanges() override {
    for (HANDLE folder : folders_)
      FindCloseChangeNotification(folder);
    CloseHandle(stop_event_);
  }
  NotificationFolderChanges(const NotificationFolderChanges&) = delete;
  NotificationFolderChanges& operator=(const NotificationFolderChanges&) = delete;

  Status watch(const std::filesystem::path& folder) override {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(folder, error);
    const auto& key = error ? folder : canonical;
    for (const auto& watched : watched_)
      if (watched == key) return {};
    // The stop event takes one of the handles a wait can take.
    if (folders_.size() + 1 >= MAXIMUM_WAIT_OBJECTS) {
      return fail(
          os_error_text(std::error_code(ERROR_TOO_MANY_OPEN_FILES, std::system_category())));
    }
    HANDLE handle = FindFirstChangeNotificationW(key.c_str(), FALSE, kEntryChanges);
    if (handle == INVALID_HANDLE_VALUE) return last_os_failure();
    folders_.push_back(handle);
    watched_.push_back(key);
    return {};
  }

  Wait wait(std::chrono::milliseconds timeout) override {
    std::vector<HANDLE> handles{stop_event_};
    handles.insert(handles.end(), folders_.begin(), folders_.end());
    const DWORD limit = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
    const DWORD ready =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, limit);
    if (ready == WAIT_TIMEOUT) return Wait::TimedOut;
    // The stop event, or a failed wait (WAIT_FAILED lies beyond the handles).
    if (ready == WAIT_OBJECT_0 || ready >= WAIT_OBJECT_0 + handles.size()) return Wait::Stopped;
    // Every signalled folder is re-armed, so a change reported now is not reported again.
    for (HANDLE folder : folders_) {
      if (WaitForSingleObject(folder, 0) == WAIT_OBJECT_0) FindNextChangeNotification(folder);
    }
    return Wait::Changed;
  }

  void stop() override { SetEvent(stop_event_); }

 private:
  HANDLE stop_event_;
  std::vector<HANDLE> folders_;
  std::vector<std::filesystem::path> watched_;
};

}  // namespace

Result<std::unique_ptr<FolderChanges>> FolderChanges::open() {
  HANDLE stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_event == nullptr) return last_os_failure();
  return std::unique_ptr<FolderChanges>(new NotificationFolderChanges(stop_event));
}

}  // namespace velto
