#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>

#include "support/folder_changes.hpp"
#include "support/os_error.hpp"

namespace velto {
namespace {

// IN_CLOSE_WRITE rather than IN_MODIFY: a writer in place reports one change when it is done, not
// one per block. Renames in and out cover editors and sync tools that replace the file whole.
// The folder's own removal ends its watch with IN_IGNORED, which always wakes a wait; a folder
// moved away keeps its watch and says so only through IN_MOVE_SELF.
constexpr std::uint32_t kEntryChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MOVE_SELF;

class InotifyFolderChanges : public FolderChanges {
 public:
  InotifyFolderChanges(int inotify, int stop_event) : inotify_(inotify), stop_event_(stop_event) {}
  ~InotifyFolderChanges() override {
    ::close(inotify_);
    ::close(stop_event_);
  }
  InotifyFolderChanges(const InotifyFolderChanges&) = delete;
  InotifyFolderChanges& operator=(const InotifyFolderChanges&) = delete;

  Status watch(const std::filesystem::path& folder) override {
    // The kernel keys watches by the folder itself: the same folder gives back the same watch,
    // one made again at the path a new one.
    const int watch = ::inotify_add_watch(inotify_, folder.c_str(), kEntryChanges | IN_ONLYDIR);
    if (watch < 0) return fail(os_error_text(errno));
    const auto [known, added] = watches_.try_emplace(folder, watch);
    if (!added && known->second != watch) {
      // The old folder, if it still exists somewhere else, is no longer the one at the path.
      ::inotify_rm_watch(inotify_, known->second);
      known->second = watch;
    }
    return {};
  }

  void unwatch(const std::filesystem::path& folder) override {
    const auto known = watches_.find(folder);
    if (known == watches_.end()) return;
    // Fails harmlessly when the kernel has already ended the watch of a removed folder.
    ::inotify_rm_watch(inotify_, known->second);
    watches_.erase(known);
  }

  Wait wait(std::chrono::milliseconds timeout) override {
    std::array<pollfd, 2> waiting{{{inotify_, POLLIN, 0}, {stop_event_, POLLIN, 0}}};
    const int limit = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
    for (;;) {
      const int ready = ::poll(waiting.data(), waiting.size(), limit);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || waiting[1].revents != 0) return Wait::Stopped;
      if (ready == 0) return Wait::TimedOut;
      break;
    }
    // Only that something changed matters: the queued records are read and dropped.
    alignas(inotify_event) char records[16 * 1024];
    while (::read(inotify_, records, sizeof records) > 0) {
    }
    return Wait::Changed;
  }

  void stop() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_event_, &one, sizeof one);
  }

 private:
  int inotify_;
  int stop_event_;
  std::map<std::filesystem::path, int> watches_;
};

}  // namespace

Result<std::unique_ptr<FolderChanges>> FolderChanges::open() {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) return fail(os_error_text(errno));
  const int stop_event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop_event < 0) {
    const int error = errno;
    ::close(inotify);
    return fail(os_error_text(error));
  }
  return std::unique_ptr<FolderChanges>(new InotifyFolderChanges(inotify, stop_event));
}

}  // namespace velto
