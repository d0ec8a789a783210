/*
 * Reads and replaces whole files with POSIX calls, and makes folders and copies permission bits. A
 * replacement resolves links first, fills a temporary file in the target's folder, syncs and
 * closes it, and only then renames it, so a failure before the rename leaves the target as it was.
 * Failures carry the text for errno, which has to be read before another call changes it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "support/files.hpp"
#include "support/os_error.hpp"

namespace velto {
namespace {

// Closes on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives up ownership: the destructor then sees -1 and closes nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Failure last_os_failure() {
  return fail(os_error_text(errno));
}

// A write may take only part of the bytes, so the rest is offered again; on false, errno still
// holds the reason.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The process id keeps processes apart and the counter keeps threads apart. For notes.json the
// name looks like .notes.json.tmp-4321-98765-0.
std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(stamp) + "-" + std::to_string(counter++);
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return last_os_failure();
  struct stat info {};
  std::string bytes;
  // Read straight into the text: one byte more than the file's size finds its end, and a file
  // that grew meanwhile makes room for itself.
  std::size_t room = 4096;
  // For a size of 10 the room is 11: the first read can take all 10 bytes, and the next has one
  // byte free to meet the end. Files that report size 0 though they have content start with 4096.
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    room = static_cast<std::size_t>(info.st_size) + 1;
  }
  std::size_t filled = 0;
  bytes.resize(room);
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

Status replace_file(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path target = follow_links(path);
  std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, which could not be opened for the sync at the end.
  if (folder.empty()) folder = ".";
  const std::filesystem::path temporary = folder / temporary_name(target);

  // O_EXCL makes a name that is already taken an error instead of writing into that file.
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return last_os_failure();
  // Takes the error number as an argument because unlink may change errno.
  auto abandon = [&temporary](int error_number) {
    ::unlink(temporary.c_str());
    return fail(os_error_text(error_number));
  };
  struct stat existing {};
  // Only a regular file passes its mode on; a new file keeps 0666 less the umask.
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd.get(), existing.st_mode & 07777);
  }
  // The content has to be on disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  if (!write_all(fd.get(), contents) || ::fsync(fd.get()) != 0) return abandon(errno);
  // Released first, so that the destructor does not close the same number again, which by then may
  // belong to another thread's file.
  if (::close(fd.release()) != 0) return abandon(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
  // The rename itself reaches the disk with the folder's entry list.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is not reported, as the new content is already in place under the target's
  // name.
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

void match_permissions(const std::filesystem::path& file, const std::filesystem::path& model) {
  struct stat wanted {};
  struct stat current {};
  if (::stat(model.c_str(), &wanted) != 0 || ::stat(file.c_str(), &current) != 0) return;
  if ((current.st_mode & 07777) != (wanted.st_mode & 07777)) {
    ::chmod(file.c_str(), wanted.st_mode & 07777);
  }
}

Status create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(os_error_text(error));
  return {};
}

}  // namespace velto
