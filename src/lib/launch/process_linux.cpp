#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launch/process.hpp"
#include "support/os_error.hpp"

extern char** environ;

namespace velto::launch {
namespace {

bool has_folder_part(const std::string& program) {
  return program.find('/') != std::string::npos;
}

// PATH as execvp reads it: unset means the system's default, an empty entry the current folder.
std::vector<std::string> search_folders() {
  std::string value;
  if (const char* path = std::getenv("PATH")) {
    value = path;
  } else {
    value.resize(confstr(_CS_PATH, nullptr, 0));
    if (!value.empty()) {
      confstr(_CS_PATH, value.data(), value.size());
      value.pop_back();  // the terminating NUL
    }
  }
  std::vector<std::string> folders;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = value.find(':', start);
    std::string folder = value.substr(start, end == std::string::npos ? end : end - start);
    folders.push_back(folder.empty() ? "." : std::move(folder));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folders;
}

bool contains_nul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The files the child tries in turn. For a bare name only files that exist count, so an empty
// list means that no search finds the program.
std::vector<std::string> candidates(const std::string& program) {
  if (program.empty()) return {};
  if (has_folder_part(program)) return {program};
  std::vector<std::string> found;
  for (const std::string& folder : search_folders()) {
    std::string candidate = folder + "/" + program;
    if (exists(candidate) && !is_directory(candidate)) found.push_back(std::move(candidate));
  }
  return found;
}

// What the child reports through the pipe when it cannot run the program.
struct ChildFailure {
  enum class Stage { run, standard_streams };
  Stage stage = Stage::run;
  int error = 0;
};

// Between fork and exec only async-signal-safe calls are allowed: everything the child needs
// is prepared before the fork.
struct ChildPlan {
  std::vector<std::string> files;
  std::vector<char*> files_c;
  std::vector<char*> argv;
  int report_fd = -1;
  int highest_fd = 0;
};

void report(int fd, int error, ChildFailure::Stage stage = ChildFailure::Stage::run) {
  const ChildFailure failure{stage, error};
  // A short write leaves the parent with nothing to read, which it takes as an unknown failure.
  [[maybe_unused]] const ssize_t written = write(fd, &failure, sizeof failure);
}

// Keeps Velto's own descriptors (the agent server's socket among them) out of programs that
// may run for days.
void close_inherited_descriptors(int keep, int highest) {
  if (keep > 3) close_range(3, static_cast<unsigned>(keep - 1), 0);
  if (close_range(static_cast<unsigned>(keep + 1), UINT_MAX, 0) == 0) return;
  for (int fd = 3; fd <= highest; ++fd) {
    if (fd != keep) close(fd);
  }
}

// An editor or terminal must not hold Velto's standard streams: whoever reads Velto's output (a
// script around `velto invoke`, a pipe) would otherwise wait for the editor to close, and the
// program could write into it or read what was meant for Velto.
bool use_null_streams(int report_fd) {
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0) {
    report(report_fd, errno, ChildFailure::Stage::standard_streams);
    return false;
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (fd != null_fd && dup2(null_fd, fd) < 0) {
      report(report_fd, errno, ChildFailure::Stage::standard_streams);
      return false;
    }
  }
  if (null_fd > 2) close(null_fd);
  return true;
}

[[noreturn]] void run_grandchild(const ChildPlan& plan) {
  // A new program starts with default signal handling and nothing blocked, whatever Velto's
  // threads had set up.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_inherited_descriptors(plan.report_fd, plan.highest_fd);
  if (!use_null_streams(plan.report_fd)) _exit(127);

  // As execvp: a file that is not allowed is remembered while later ones are tried.
  int failure = ENOENT;
  bool denied = false;
  for (char* file : plan.files_c) {
    execve(file, plan.argv.data(), environ);
    const int error = errno;
    if (error == EACCES) {
      denied = true;
    } else if (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV ||
               error == ETIMEDOUT) {
      failure = error;
    } else {
      failure = error;
      break;
    }
  }
  report(plan.report_fd, denied ? EACCES : failure);
  _exit(127);
}

ChildFailure failure_of(int error) {
  return ChildFailure{ChildFailure::Stage::run, error};
}

// Returns what stopped the child from running the program; an error of 0 when it runs.
ChildFailure spawn(ChildPlan& plan) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return failure_of(errno);
  // When Velto was started with standard descriptors closed the pipe may take their numbers;
  // the report must not land on the child's output or be closed with Velto's descriptors.
  if (pipe_fds[1] < 3) {
    const int moved = fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(pipe_fds[1]);
    if (moved < 0) {
      close(pipe_fds[0]);
      return failure_of(error);
    }
    pipe_fds[1] = moved;
  }
  plan.report_fd = pipe_fds[1];
  plan.highest_fd = static_cast<int>(sysconf(_SC_OPEN_MAX));
  if (plan.highest_fd <= 0 || plan.highest_fd > 65536) plan.highest_fd = 65536;

  // No signal handler of Velto's may run in the children before they reset them.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // The intermediate child starts a new session and leaves at once, so the program is
    // adopted by init: it outlives Velto, has no terminal of Velto's and leaves no zombie.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) run_grandchild(plan);
    if (grandchild < 0) report(plan.report_fd, errno);
    _exit(0);
  }
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    return failure_of(fork_error);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The write end closes when the program replaces the grandchild (close-on-exec) or when the
  // children exit; only a failure leaves a report behind.
  ChildFailure failure;
  ssize_t count;
  while ((count = read(pipe_fds[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(pipe_fds[0]);
  if (count == static_cast<ssize_t>(sizeof failure)) return failure;
  return failure_of(count == 0 ? 0 : EIO);
}

}  // namespace

StartResult start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  // A NUL would silently cut the text short: a different folder or program than was asked for.
  if (contains_nul(program) || std::any_of(arguments.begin(), arguments.end(), contains_nul)) {
    return StartResult::failed(os_error_text(EINVAL));
  }
  ChildPlan plan;
  plan.files = candidates(program);
  if (plan.files.empty()) return StartResult::not_found(kProgramNotFound);
  for (std::string& file : plan.files)
    plan.files_c.push_back(file.data());
  std::vector<std::string> argv_texts;
  argv_texts.reserve(arguments.size() + 1);
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  for (std::string& text : argv_texts)
    plan.argv.push_back(text.data());
  plan.argv.push_back(nullptr);

  const ChildFailure failure = spawn(plan);
  const int error = failure.error;
  if (error == 0) return StartResult::started();
  // The program was never run: without /dev/null it would have held Velto's own streams.
  if (failure.stage == ChildFailure::Stage::standard_streams) {
    return StartResult::failed("/dev/null: " + os_error_text(error));
  }
  const std::string message = os_error_text(error);
  // A path that names nothing is as missing as a name no search finds.
  if (error == ENOENT && has_folder_part(program) && !exists(program)) {
    return StartResult::not_found(message);
  }
  return StartResult::failed(message);
}

std::optional<std::string> find_program(const std::string& program) {
  for (const std::string& file : candidates(program)) {
    struct stat info {};
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(file.c_str(), X_OK) == 0) {
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace velto::launch
