// Process creation on Linux: the child gets exactly the arguments it was given, is found the
// way execvp would find it, and is detached: the call returns while it runs, no zombie is left
// and Velto's descriptors stay behind.
#if defined(__linux__)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "launch/process.hpp"
#include "launch_fixture.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using testing::LaunchFixture;
using testing::LaunchRecord;

const std::vector<std::string> kTrickyArguments = {"two words",
                                                   "it's \"quoted\"",
                                                   "统一码 ünïcødé",
                                                   "$HOME",
                                                   "a;b && c",
                                                   "line\nbreak",
                                                   "",
                                                   "  ",
                                                   "\\",
                                                   "-x",
                                                   "--",
                                                   "{path}"};

class ProcessTest : public LaunchFixture {};

// Velto as it may have been started: its standard descriptors lead to `replacement`, or are
// closed when that is -1, until the end of the scope.
class ReplacedStandardStreams {
 public:
  explicit ReplacedStandardStreams(int replacement) {
    for (int fd = 0; fd <= 2; ++fd) {
      saved_[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (replacement >= 0) {
        dup2(replacement, fd);
      } else {
        close(fd);
      }
    }
  }
  ~ReplacedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
      if (saved_[fd] >= 0) {
        dup2(saved_[fd], fd);
        close(saved_[fd]);
      } else {
        close(fd);
      }
    }
  }
  ReplacedStandardStreams(const ReplacedStandardStreams&) = delete;
  ReplacedStandardStreams& operator=(const ReplacedStandardStreams&) = delete;

 private:
  int saved_[3];
};

TEST_F(ProcessTest, ArgumentsArriveIntactByPathAndBySearch) {
  const fs::path by_path = install("fake editor");
  install("fake-editor-on-path");
  environment.set("PATH", "/nonexistent-folder:" + bin().string());

  for (const std::string& program : {by_path.string(), std::string("fake-editor-on-path")}) {
    SCOPED_TRACE(program);
    fs::remove(record_file());
    const StartResult started = start_detached(program, kTrickyArguments);
    ASSERT_TRUE(started.ok()) << started.message;
    const std::vector<LaunchRecord> records = wait_for_records(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argv0, program);
    EXPECT_EQ(records[0].args, kTrickyArguments);
    EXPECT_EQ(records[0].cwd, fs::current_path().string());
  }
}

TEST_F(ProcessTest, FailuresNameTheReasonAndStartNothing) {
  const fs::path plain_file = folder.path() / "notes.txt";
  testing::write_bytes(plain_file, "not a program");
  const fs::path no_format = folder.path() / "no-format";
  testing::write_bytes(no_format, "\x01\x02 neither ELF nor a script");
  fs::permissions(no_format, fs::perms::owner_all);
  const fs::path only_folder = bin() / "only-a-folder";
  fs::create_directories(only_folder);
  testing::write_bytes(bin() / "not-executable", "echo");
  environment.set("PATH", bin().string());

  using Status = StartResult::Status;
  struct Case {
    std::string program;
    Status status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"velto-no-such-program", Status::not_found, "program not found"},
      {"", Status::not_found, "program not found"},
      {" fake", Status::not_found, "program not found"},
      {"only-a-folder", Status::not_found, "program not found"},
      {(folder.path() / "missing").string(), Status::not_found,
       "No such file or directory (os error 2)"},
      {(folder.path() / "missing" / "x").string(), Status::not_found,
       "No such file or directory (os error 2)"},
      {plain_file.string(), Status::failed, "Permission denied (os error 13)"},
      {"not-executable", Status::failed, "Permission denied (os error 13)"},
      {only_folder.string(), Status::failed, "Permission denied (os error 13)"},
      {no_format.string(), Status::failed, "Exec format error (os error 8)"},
  };
  install("fake");
  const std::string with_nul("fa\0ke", 5);
  const std::vector<std::pair<std::string, std::vector<std::string>>> nul_cases = {
      {"fake", {"ok", with_nul}}, {with_nul, {}}};
  for (const auto& [program, arguments] : nul_cases) {
    const StartResult started = start_detached(program, arguments);
    EXPECT_EQ(started.status, Status::failed);
    EXPECT_EQ(started.message, "Invalid argument (os error 22)");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const StartResult started = start_detached(c.program, {"arg"});
    EXPECT_EQ(started.status, c.status);
    EXPECT_EQ(started.message, c.message);
  }
  EXPECT_FALSE(fs::exists(record_file()));
  EXPECT_FALSE(has_children());
}

TEST_F(ProcessTest, SearchPassesOverFilesThatCannotRun) {
  const fs::path first = folder.path() / "first";
  fs::create_directories(first);
  testing::write_bytes(first / "tool", "not executable");
  install("tool");
  environment.set("PATH", first.string() + ":" + bin().string());

  ASSERT_TRUE(start_detached("tool", {}).ok());
  const std::vector<LaunchRecord> records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "tool");
  EXPECT_EQ(find_program("tool"), (bin() / "tool").string());
}

TEST_F(ProcessTest, ChildRunsDetachedAndStartsClean) {
  environment.set("VELTO_FAKE_HOLD", (folder.path() / "never-created").string());
  const fs::path program = install("long-running");
  // A descriptor Velto forgot to mark close-on-exec, like a listening socket.
  // (Numbered high so that no descriptor of the fake's own can take its number.)
  const int opened = open("/dev/null", O_RDONLY);
  const int leaked = fcntl(opened, F_DUPFD, 100);
  close(opened);
  ASSERT_GE(leaked, 100);

  // Settings of Velto's own that a new program must not inherit.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous_pipe {};
  sigaction(SIGPIPE, &ignore, &previous_pipe);
  sigset_t blocked, previous_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask);

  const StartResult started = start_detached(program.string(), {});
  close(leaked);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ASSERT_TRUE(started.ok()) << started.message;
  EXPECT_FALSE(has_children());

  const std::vector<LaunchRecord> records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u);
  // Still held, so the call above did not wait for it.
  EXPECT_EQ(kill(records[0].pid, 0), 0);
  EXPECT_NE(records[0].ppid, getpid());
  EXPECT_EQ(std::count(records[0].fds.begin(), records[0].fds.end(), leaked), 0);
  EXPECT_EQ(records[0].ignored_signals, "0000000000000000");
  EXPECT_EQ(records[0].blocked_signals, "0000000000000000");
  // Ended here: its folder is about to go.
  kill(records[0].pid, SIGKILL);
}

// Whoever reads Velto's output (a script around `velto invoke`) must not wait for the editor
// Velto started, and the program must not write into that output either.
TEST_F(ProcessTest, ChildGetsTheNullDeviceInsteadOfVeltosStandardStreams) {
  environment.set("VELTO_FAKE_HOLD", (folder.path() / "released").string());
  const fs::path program = install("long-running");
  const std::vector<std::string> null_streams(3, "/dev/null");

  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  StartResult started;
  {
    const ReplacedStandardStreams streams(output[1]);
    started = start_detached(program.string(), {"from a pipe"});
  }
  close(output[1]);
  ASSERT_TRUE(started.ok()) << started.message;
  std::vector<LaunchRecord> records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].streams, null_streams);
  // With the program still running, the pipe has no writer left.
  char byte;
  EXPECT_EQ(read(output[0], &byte, 1), 0);
  EXPECT_TRUE(is_running(records[0].pid));
  close(output[0]);

  // Started with its standard descriptors closed, Velto's first free number is 0.
  {
    const ReplacedStandardStreams streams(-1);
    started = start_detached(program.string(), {"with streams closed"});
  }
  ASSERT_TRUE(started.ok()) << started.message;
  records = wait_for_records(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].args, std::vector<std::string>{"with streams closed"});
  EXPECT_EQ(records[1].streams, null_streams);
  testing::write_bytes(folder.path() / "released", "");
}

}  // namespace
}  // namespace velto::launch
#endif
