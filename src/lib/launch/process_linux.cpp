#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/process.hpp"
#include "launch/process_linux.hpp"
#include "support/os_error.hpp"
#include "support/utf8.hpp"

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

// What the children report through the pipe: that the program could not be run (run,
// standard_streams: `error` is an errno value), or that it ended with a failure while it was
// watched (ended: `error` is its wait status).
struct ChildFailure {
  enum class Stage { run, standard_streams, ended };
  Stage stage = Stage::run;
  int error = 0;
};

// Between fork and exec only async-signal-safe calls are allowed: everything the children need
// is prepared before the fork.
struct ChildPlan {
  std::vector<std::string> files;
  std::vector<char*> files_c;
  std::vector<char*> argv;
  std::vector<std::string> environment_texts;
  std::vector<char*> environment;  // empty: Velto's own
  int report_fd = -1;
  int error_output_fd = -1;  // the program's error output when it is watched, else /dev/null
  int highest_fd = 0;
  long watch_ms = 0;
};

void report(int fd, int error, ChildFailure::Stage stage = ChildFailure::Stage::run) {
  const ChildFailure failure{stage, error};
  // A short write leaves the parent with nothing to read, which it takes as an unknown failure.
  [[maybe_unused]] const ssize_t written = write(fd, &failure, sizeof failure);
}

// Keeps Velto's own descriptors (the agent server's socket among them) out of programs that
// may run for days. `keep` holds descriptors above 2 in rising order, -1 for an unused place.
void close_inherited_descriptors(std::array<int, 2> keep, int highest) {
  unsigned next = 3;
  bool ranges_closed = true;
  for (const int fd : keep) {
    if (fd < static_cast<int>(next)) continue;
    if (fd > static_cast<int>(next)) {
      ranges_closed = close_range(next, static_cast<unsigned>(fd - 1), 0) == 0 && ranges_closed;
    }
    next = static_cast<unsigned>(fd) + 1;
  }
  if (close_range(next, UINT_MAX, 0) == 0 && ranges_closed) return;
  for (int fd = 3; fd <= highest; ++fd) {
    if (fd != keep[0] && fd != keep[1]) close(fd);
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
  std::array<int, 2> keep = {plan.report_fd, plan.error_output_fd};
  if (keep[1] >= 0 && keep[1] < keep[0]) std::swap(keep[0], keep[1]);
  close_inherited_descriptors(keep, plan.highest_fd);
  if (!use_null_streams(plan.report_fd)) _exit(127);
  if (plan.error_output_fd >= 0) {
    if (dup2(plan.error_output_fd, 2) < 0) {
      report(plan.report_fd, errno, ChildFailure::Stage::standard_streams);
      _exit(127);
    }
    close(plan.error_output_fd);
  }
  char* const* environment = plan.environment.empty() ? environ : plan.environment.data();

  // As execvp: a file that is not allowed is remembered while later ones are tried.
  int failure = ENOENT;
  bool denied = false;
  for (char* file : plan.files_c) {
    execve(file, plan.argv.data(), environment);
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

long milliseconds_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Run by the intermediate child, which is the program's parent until it leaves: it alone can
// learn how the program ended. Only async-signal-safe calls, as everywhere between fork and exec.
void watch_program(pid_t program, const ChildPlan& plan) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(program, &status, WNOHANG);
    if (ended == program) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report(plan.report_fd, status, ChildFailure::Stage::ended);
      }
      return;
    }
    if (ended < 0 && errno != EINTR) return;
    if (milliseconds_since(start) >= plan.watch_ms) return;
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

ChildFailure failure_of(int error) {
  return ChildFailure{ChildFailure::Stage::run, error};
}

// A descriptor for a child that must not take the number of a standard stream: when Velto was
// started with them closed, new descriptors may get 0 to 2.
int above_standard_streams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

// Returns what stopped the child from running the program; an error of 0 when it runs.
ChildFailure spawn(ChildPlan& plan) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return failure_of(errno);
  // The report must not land on the child's output or be closed with Velto's descriptors.
  pipe_fds[1] = above_standard_streams(pipe_fds[1]);
  if (pipe_fds[1] < 0) {
    const int error = errno;
    close(pipe_fds[0]);
    return failure_of(error);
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
    if (grandchild > 0 && plan.watch_ms > 0) watch_program(grandchild, plan);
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
  // The write end closes when the program replaces the grandchild (close-on-exec) and the
  // intermediate child has left; only a failure leaves a report behind, and the first one
  // written tells what happened (a program that could not be run also ends with a failure).
  ChildFailure failure;
  ssize_t count;
  while ((count = read(pipe_fds[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(pipe_fds[0]);
  if (count == static_cast<ssize_t>(sizeof failure)) return failure;
  return failure_of(count == 0 ? 0 : EIO);
}

// Velto's environment with `changes` ("NAME=value") put in place of the variables they name.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    const bool changed =
        std::any_of(changes.begin(), changes.end(),
                    [&](const std::string& change) { return name_of(change) == name; });
    if (!changed) result.emplace_back(*entry);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

// The first part of what a watched program wrote to its error output; enough to find the line
// that says why it failed.
std::string read_start(int fd) {
  std::string text(16 * 1024, '\0');
  ssize_t count;
  while ((count = pread(fd, text.data(), text.size(), 0)) < 0 && errno == EINTR) {
  }
  text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return text;
}

std::string ended_message(int status, const std::string& error_output) {
  std::string line = error_line(error_output);
  if (!line.empty()) return line;
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

StartResult start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  return start_watched({program, arguments, {}}, std::chrono::milliseconds(0));
}

StartResult start_watched(const WatchedCall& call, std::chrono::milliseconds watch) {
  // A NUL would silently cut the text short: a different folder or program than was asked for.
  if (contains_nul(call.program) ||
      std::any_of(call.arguments.begin(), call.arguments.end(), contains_nul) ||
      std::any_of(call.environment.begin(), call.environment.end(), contains_nul)) {
    return StartResult::failed(os_error_text(EINVAL));
  }
  ChildPlan plan;
  plan.files = candidates(call.program);
  if (plan.files.empty()) return StartResult::not_found(kProgramNotFound);
  for (std::string& file : plan.files)
    plan.files_c.push_back(file.data());
  std::vector<std::string> argv_texts;
  argv_texts.reserve(call.arguments.size() + 1);
  argv_texts.push_back(call.program);
  argv_texts.insert(argv_texts.end(), call.arguments.begin(), call.arguments.end());
  for (std::string& text : argv_texts)
    plan.argv.push_back(text.data());
  plan.argv.push_back(nullptr);
  if (!call.environment.empty()) {
    plan.environment_texts = environment_with(call.environment);
    for (std::string& text : plan.environment_texts)
      plan.environment.push_back(text.data());
    plan.environment.push_back(nullptr);
  }
  plan.watch_ms = static_cast<long>(watch.count());
  // What the program writes to its error output goes to memory, where it can be read after the
  // program ended. A pipe could not do it: nobody would read it once Velto is gone, and a
  // program writing to it would fail or be killed. What it writes later stays there until it
  // ends; terminals write little there. Without it the failure is still told, by its status.
  if (plan.watch_ms > 0) {
    plan.error_output_fd = above_standard_streams(memfd_create("velto-error-output", MFD_CLOEXEC));
  }

  const ChildFailure failure = spawn(plan);
  std::string error_output;
  if (plan.error_output_fd >= 0) {
    if (failure.stage == ChildFailure::Stage::ended)
      error_output = read_start(plan.error_output_fd);
    close(plan.error_output_fd);
  }
  const int error = failure.error;
  switch (failure.stage) {
    case ChildFailure::Stage::ended:
      return StartResult::failed(ended_message(error, error_output));
    case ChildFailure::Stage::standard_streams:
      // The program was never run: without /dev/null it would have held Velto's own streams.
      return StartResult::failed("/dev/null: " + os_error_text(error));
    case ChildFailure::Stage::run:
      break;
  }
  if (error == 0) return StartResult::started();
  const std::string message = os_error_text(error);
  // A path that names nothing is as missing as a name no search finds.
  if (error == ENOENT && has_folder_part(call.program) && !exists(call.program)) {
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

namespace {

// Plain text of one line: escape sequences (colours) and control characters out, and only
// UTF-8, since the line ends up in JSON.
std::string printable(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e))
        ++i;
      continue;
    }
    text += byte < 0x20 || byte == 0x7f ? ' ' : static_cast<char>(byte);
  }
  if (!is_valid_utf8(text)) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
  return text;
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == b; }) != text.end();
}

bool contains_any(std::string_view line, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return contains_ignoring_case(line, word); });
}

// A line that calls itself an error ("xterm: Xt error: …", " err: …") says why more surely than
// one that only reads like a failure: xterm run by root first explains that "the full text of
// the error or warning message cannot be safely formatted".
bool calls_itself_an_error(std::string_view line) {
  return contains_any(line, {"error:", "err:"});
}

bool reads_as_failure(std::string_view line) {
  return contains_any(
      line, {"fail", "cannot", "can't", "could not", "unable", "unknown", "invalid", "missing",
             "unrecognized", "not found", "no such", "denied", "refused", "abort", "panic"});
}

bool only_informs(std::string_view line) {
  constexpr std::string_view kPrefixes[] = {"info:", "info ", "debug:", "note:"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes), [&](std::string_view prefix) {
    return line.size() >= prefix.size() &&
           contains_ignoring_case(line.substr(0, prefix.size()), prefix);
  });
}

std::string shortened(std::string line) {
  constexpr std::size_t kLongest = 300;
  if (line.size() <= kLongest) return line;
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80)
    --cut;
  line.resize(cut);
  return line + "…";
}

}  // namespace

std::string error_line(std::string_view error_output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < error_output.size()) {
    std::size_t end = error_output.find('\n', start);
    if (end == std::string_view::npos) end = error_output.size();
    std::string line = printable(error_output.substr(start, end - start));
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(' ') - first + 1);
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  for (const auto& tells_why : {calls_itself_an_error, reads_as_failure}) {
    for (const std::string& line : lines) {
      if (tells_why(line)) return shortened(line);
    }
  }
  for (const std::string& line : lines) {
    if (!only_informs(line)) return shortened(line);
  }
  return lines.empty() ? std::string() : shortened(lines.front());
}

}  // namespace velto::launch
