// Saving must never leave a half-written or lost configuration, also when the system refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "config/store.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// Runs `attempt` where permission bits apply: as root, in a child that gives up root first.
std::string error_without_privileges(const std::function<Status()>& attempt) {
  // Without root the kernel already enforces the mode bits, so the attempt runs right here; an
  // empty result means it succeeded.
  if (geteuid() != 0) {
    const Status status = attempt();
    return status ? "" : status.error();
  }
  // After the fork the child works on its own copy of memory, so the error text has to come back
  // through a pipe.
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t nobody = 65534;
    // The group goes first: once the user id is no longer root, the process may not change its
    // group.
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
    const Status status = attempt();
    const std::string message = status ? "" : status.error();
    if (write(channel[1], message.data(), message.size()) < 0) _exit(4);
    // _exit skips exit handlers and the stdio buffers inherited from the test process, so no test
    // output appears twice.
    _exit(0);
  }
  // read reports the end only when no write end is open; with this one left open the loop below
  // would never finish.
  close(channel[1]);
  std::string message;
  char buffer[512];
  for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return message;
}

TEST(AtomicSave, ReadOnlyFolderLeavesTheOldFileWhole) {
  testing::TemporaryFolder temp;
  const fs::path folder = temp.path() / "com.velto.app";
  fs::create_directories(folder);
  const std::string old_text = document_file_text(default_document());
  write_bytes(folder / "velto.json", old_text);
  // The file itself is writable: only a write in place could touch it, and saving must not.
  fs::permissions(folder / "velto.json", fs::perms::all & ~fs::perms::others_exec &
                                             ~fs::perms::group_exec & ~fs::perms::owner_exec);
  // Mode 0555, set once the file is in place: the folder can be entered and listed, but no entry
  // can be created, renamed or removed in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  testing::FolderHost host(folder);
  AppConfig changed = default_document();
  changed.projects.push_back({"p", "T", "", "/x", "", {}, {}, {}, {}, {}, {}, {}});

  const std::string error = error_without_privileges([&] { return save_config(host, changed); });
  EXPECT_EQ(error, "Permission denied (os error 13)");
  EXPECT_EQ(read_bytes(folder / "velto.json"), old_text);
  // velto.json is the single entry, so no temporary file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(AtomicSave, ConfigurationFileThatIsAFolderIsReported) {
  testing::TemporaryFolder temp;
  fs::create_directories(temp.path() / "velto.json" / "inside");
  testing::FolderHost host(temp.path());
  const Status saved = save_config(host, default_document());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(temp.path() / "velto.json" / "inside"));
  EXPECT_EQ(load_config(host).error(), "Is a directory (os error 21)");
}

TEST(AtomicSave, SymlinkedFileIsReplacedAtItsTarget) {
  testing::TemporaryFolder temp;
  const fs::path dotfiles = temp.path() / "dotfiles";
  const fs::path folder = temp.path() / "config";
  fs::create_directories(dotfiles);
  fs::create_directories(folder);
  write_bytes(dotfiles / "velto.json", "{}");
  fs::permissions(dotfiles / "velto.json", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(dotfiles / "velto.json", folder / "velto.json");
  testing::FolderHost host(folder);

  ASSERT_TRUE(save_config(host, default_document()).ok());
  // A rename onto the link's own path would have turned it into a regular file and left the target
  // at {}.
  EXPECT_TRUE(fs::is_symlink(folder / "velto.json"));
  EXPECT_EQ(read_bytes(dotfiles / "velto.json"), document_file_text(default_document()));
  // The target was narrowed to 0600 before the save, and a replacement file has to take that mode
  // over.
  EXPECT_EQ(fs::status(dotfiles / "velto.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace velto
