/*
 * Starts programs with fork and exec, finds the processes below this one through /proc, and ends
 * them with signals. Both start functions go through spawn, which returns a pid only once the exec
 * is known to have worked; the one that waits for a line also hands the child a pipe and ends the
 * child if no line comes. Ending a whole tree repeats a fresh /proc snapshot, signals and reaping
 * until nothing is left or time runs out.
 */
#include "child_processes_linux.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it at scope end, so early returns leak nothing. It cannot be
// copied, as two owners would close the same number twice; -1 means it holds none.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// `argv` needs at least one element, and a negative `ready_fd` means no ready pipe. On success the
// child is left for the caller to reap.
Result<pid_t> spawn(const std::vector<std::string>& argv, const fs::path& log, int ready_fd) {
  std::vector<char*> argv_c;
  for (const std::string& argument : argv)
    argv_c.push_back(const_cast<char*>(argument.c_str()));
  argv_c.push_back(nullptr);
  const Descriptor null_fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Descriptor log_fd(open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (null_fd.get() < 0 || log_fd.get() < 0) {
    return fail("cannot open /dev/null or " + log.string() + ": " + std::strerror(errno));
  }
  // Closed by a successful exec; otherwise it carries the exec's errno.
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Descriptor exec_read(exec_pipe[0]);
  Descriptor exec_write(exec_pipe[1]);

  const pid_t pid = fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The copies dup2 makes do not inherit close-on-exec, so 0, 1 and 2 survive the exec while the
    // originals close.
    bool ready =
        dup2(null_fd.get(), 0) == 0 && dup2(log_fd.get(), 1) == 1 && dup2(log_fd.get(), 2) == 2;
    if (ready && ready_fd >= 0) {
      // dup2 of a descriptor onto itself changes nothing and would leave close-on-exec set, so
      // that case clears the flag directly.
      ready = ready_fd == kReadyFd ? fcntl(kReadyFd, F_SETFD, 0) == 0
                                   : dup2(ready_fd, kReadyFd) == kReadyFd;
    }
    if (ready) execvp(argv_c[0], argv_c.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(exec_write.get(), &error, sizeof error);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  // While the parent still holds a write end, the read below would never see end of file after a
  // successful exec.
  exec_write.reset();
  int error = 0;
  ssize_t got;
  do {
    got = read(exec_read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    return fail("cannot run " + argv[0] + ": " + std::strerror(error));
  }
  return pid;
}

std::map<pid_t, pid_t> parents_of_all_processes() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold spaces and parentheses itself; the state and the parent
    // follow the last closing one.
    const std::size_t name_end = text.rfind(')');
    // A process that ended since the listing leaves `text` empty and is skipped here.
    if (name_end == std::string::npos) continue;
    std::istringstream rest(text.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    // For "42 (a) b) S 7 ..." the rest is " S 7 ...", which gives state S and parent 7.
    if (rest >> state >> parent) parents[std::stoi(name)] = parent;
  }
  return parents;
}

// Repeats until a pass adds nothing, because a child can have a lower pid than its parent. With 5
// under 9, 9 under 1 and root 1, the first pass adds 9 and the second adds 5. The roots are part
// of the result.
std::set<pid_t> subtree(const std::map<pid_t, pid_t>& parents, const std::set<pid_t>& roots) {
  std::set<pid_t> found = roots;
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (found.contains(parent) && found.insert(pid).second) grew = true;
    }
  }
  return found;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

Result<pid_t> start_program(const std::vector<std::string>& argv, const fs::path& log) {
  return spawn(argv, log, -1);
}

Result<ReadyProgram> start_and_read_line(const std::vector<std::string>& argv, const fs::path& log,
                                         std::chrono::milliseconds timeout) {
  int ready_pipe[2];
  if (pipe2(ready_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  const Descriptor ready_read(ready_pipe[0]);
  Descriptor ready_write(ready_pipe[1]);
  Result<pid_t> started = spawn(argv, log, ready_write.get());
  if (!started) return started.failure();
  // With this copy closed, a program that exits without writing a line gives end of file at once
  // instead of a timeout.
  ready_write.reset();

  ReadyProgram program{started.value(), ""};
  // One deadline covers the whole line, so a program that writes it in pieces gets no extra time.
  const Clock::time_point deadline = Clock::now() + timeout;
  while (program.line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd readable{ready_read.get(), POLLIN, 0};
    const int polled = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    char buffer[256];
    const ssize_t got = polled > 0 ? read(ready_read.get(), buffer, sizeof buffer) : 0;
    if (got <= 0) {
      end_child(program.pid, std::chrono::milliseconds(500));
      return fail(argv[0] +
                  (polled > 0
                       ? " ended before it was ready"
                       : " was not ready within " + std::to_string(timeout.count()) + " ms") +
                  "; its output: " + read_text(log));
    }
    program.line.append(buffer, static_cast<std::size_t>(got));
  }
  program.line.resize(program.line.find('\n'));
  return program;
}

std::set<pid_t> descendants(const std::set<pid_t>& except) {
  // Both subtrees come from this one snapshot, so they agree on who is whose parent.
  const std::map<pid_t, pid_t> parents = parents_of_all_processes();
  std::set<pid_t> found = subtree(parents, {getpid()});
  for (const pid_t excepted : subtree(parents, except))
    found.erase(excepted);
  found.erase(getpid());
  return found;
}

std::string describe_process(pid_t pid) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::string name = read_text(proc / "comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  std::string command_line;
  // The arguments are separated by NUL bytes; a newline inside one is escaped to keep the
  // description on one line.
  for (const char c : read_text(proc / "cmdline")) {
    if (c == '\0') {
      command_line += ' ';
    } else if (c == '\n') {
      command_line += "\\n";
    } else {
      command_line += c;
    }
  }
  constexpr std::size_t kShown = 160;
  if (command_line.size() > kShown) command_line = command_line.substr(0, kShown) + "...";
  return std::to_string(pid) + " " + name + ": " + command_line;
}

void reap_ended_children() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

void end_descendants(const std::set<pid_t>& keep, std::chrono::milliseconds grace) {
  const Clock::time_point kill_at = Clock::now() + grace;
  // A process stuck in the kernel may outlive SIGKILL for a while; the caller's check reports it.
  const Clock::time_point give_up = kill_at + std::chrono::seconds(3);
  std::set<pid_t> terminated;
  // Each round looks again, so processes started meanwhile are caught too. With a grace of 2 s,
  // each gets one SIGTERM before 2 s, then SIGKILL every round until 5 s.
  for (std::set<pid_t> left = descendants(keep); !left.empty(); left = descendants(keep)) {
    const bool late = Clock::now() >= kill_at;
    if (Clock::now() >= give_up) break;
    for (const pid_t pid : left) {
      if (late) {
        kill(pid, SIGKILL);
      } else if (terminated.insert(pid).second) {
        kill(pid, SIGTERM);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ended children stay in /proc until reaped, so without this `left` would never become empty.
    reap_ended_children();
  }
  reap_ended_children();
}

void end_child(pid_t pid, std::chrono::milliseconds grace) {
  kill(pid, SIGTERM);
  const Clock::time_point kill_at = Clock::now() + grace;
  while (Clock::now() < kill_at) {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    // ECHILD means the child was already reaped, for instance by reap_ended_children.
    if (ended == pid || (ended < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace velto::testing
