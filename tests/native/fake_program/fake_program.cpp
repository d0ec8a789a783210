// Stands in for an editor, a terminal or a shell in the launcher tests. It appends one JSON line
// about how it was started to $VELTO_FAKE_RECORD: the name it was called by, its arguments, its
// current folder, its process ids, the descriptors it inherited, where its standard input, output
// and error lead, its ignored and blocked signals, and $SHELL. Then, as the test asks:
//   VELTO_FAKE_HOLD=FILE  stay alive until FILE exists (at most a minute), as a long-running
//                         editor does;
//   VELTO_FAKE_ERROR=TEXT write TEXT to the error output, and
//   VELTO_FAKE_EXIT=N     end at once with status N ("abort": by SIGABRT), as a terminal that
//                         cannot start does;
//   VELTO_FAKE_EXEC=PROG  run the arguments from the first one equal to PROG on, with stdin
//                         from /dev/null, as a terminal runs the program it was given; an
//                         argument that starts with 'PROG' (quoted) is one text, run by /bin/sh
//                         as a terminal that splits it by shell rules would;
//   VELTO_FAKE_TYPE=TEXT  with VELTO_FAKE_EXEC, act as a real terminal instead: run the program
//                         on a pseudo-terminal as its controlling terminal, type TEXT into it,
//                         and keep its output in $VELTO_FAKE_RECORD.tty until it ends.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::vector<int> open_descriptors() {
  std::vector<int> descriptors;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    descriptors.push_back(std::stoi(entry.path().filename().string()));
  }
  return descriptors;
}

// Where descriptors 0, 1 and 2 lead, as /proc shows them ("" for one that is closed).
std::vector<std::string> standard_streams() {
  std::vector<std::string> targets;
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code error;
    const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    targets.push_back(error ? std::string() : target.string());
  }
  return targets;
}

// The hexadecimal signal mask of one line of /proc/self/status ("SigIgn", "SigBlk").
std::string signal_mask(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0)
      return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  }
  return "";
}

void append_record(const char* path, int argc, char** argv) {
  nlohmann::json record;
  record["argv0"] = argv[0];
  record["name"] = fs::path(argv[0]).filename().string();
  record["args"] = std::vector<std::string>(argv + 1, argv + argc);
  std::error_code error;
  record["cwd"] = fs::current_path(error).string();
  record["pid"] = getpid();
  record["ppid"] = getppid();
  record["fds"] = open_descriptors();
  record["streams"] = standard_streams();
  record["ignored"] = signal_mask("SigIgn");
  record["blocked"] = signal_mask("SigBlk");
  const char* shell = std::getenv("SHELL");
  record["shell"] = shell != nullptr ? shell : "";
  const std::string line = record.dump() + "\n";
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
  close(fd);
}

// The child gets a new session whose controlling terminal is the pseudo-terminal, as in a
// terminal window; the parent types and reads like the window would.
[[noreturn]] void run_on_terminal(char** command, const std::string& typed,
                                  const std::string& transcript_path) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(126);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int slave = open(ptsname(master), O_RDWR);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master);
    execv(command[0], command);
    _exit(127);
  }
  // Never outlive a test that went wrong.
  alarm(30);
  [[maybe_unused]] const ssize_t written = write(master, typed.data(), typed.size());
  std::string transcript;
  char buffer[4096];
  for (ssize_t count; (count = read(master, buffer, sizeof buffer)) > 0;) {
    transcript.append(buffer, static_cast<std::size_t>(count));
  }
  int status = 0;
  waitpid(child, &status, 0);
  const int fd = open(transcript_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t saved = write(fd, transcript.data(), transcript.size());
    close(fd);
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* record = std::getenv("VELTO_FAKE_RECORD")) append_record(record, argc, argv);

  if (const char* error = std::getenv("VELTO_FAKE_ERROR")) {
    [[maybe_unused]] const ssize_t written = write(2, error, std::strlen(error));
  }
  if (const char* exit_status = std::getenv("VELTO_FAKE_EXIT")) {
    if (std::string(exit_status) == "abort") std::abort();
    return std::atoi(exit_status);
  }

  if (const char* hold = std::getenv("VELTO_FAKE_HOLD")) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(hold) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  if (const char* program = std::getenv("VELTO_FAKE_EXEC")) {
    const std::string quoted_program = "'" + std::string(program) + "'";
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]).starts_with(quoted_program)) {
        execl("/bin/sh", "sh", "-c", argv[i], static_cast<char*>(nullptr));
        return 127;
      }
      if (std::string(argv[i]) != program) continue;
      if (const char* typed = std::getenv("VELTO_FAKE_TYPE")) {
        const char* record = std::getenv("VELTO_FAKE_RECORD");
        run_on_terminal(argv + i, typed, std::string(record ? record : "/dev/null") + ".tty");
      }
      const int null_input = open("/dev/null", O_RDONLY);
      dup2(null_input, 0);
      close(null_input);
      execv(argv[i], argv + i);
      return 127;
    }
  }
  return 0;
}
