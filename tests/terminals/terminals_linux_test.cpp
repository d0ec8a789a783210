// Every terminal Velto knows, started for real through run_in_terminal in a private X server (a
// nested Wayland compositor for foot), each with its own home, runtime folder and session bus:
// the command runs in the project folder under the user's shell, a hostile folder name stays a
// name, and the window stays open with an interactive shell. A terminal that fails does not stop
// the others; its case says what went wrong.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_processes_linux.hpp"
#include "launch/process.hpp"
#include "launch/terminal.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
namespace support = velto::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// kitty and cool-retro-term take several seconds on a software-rendered X server.
constexpr auto kCommandTimeout = 30s;
constexpr auto kServerTimeout = 10s;
constexpr auto kGrace = 2s;
// A folder name that runs four commands wherever it is pasted into shell text.
constexpr const char* kHostileFolderName =
    "it's \"dq\" $(touch pwned1) `touch pwned2` ; touch pwned3 & touch pwned4";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string first_line(const fs::path& path) {
  std::string text = read_text(path);
  return text.substr(0, text.find('\n'));
}

std::string tail_of(const fs::path& path) {
  constexpr std::size_t kShown = 2000;
  const std::string text = read_text(path);
  return text.size() > kShown ? "..." + text.substr(text.size() - kShown) : text;
}

fs::path make_temporary_folder(const std::string& prefix) {
  std::string name = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(name.data()) == nullptr) return {};
  return name;
}

std::vector<std::string> arguments_of(pid_t pid) {
  const std::string text = read_text(fs::path("/proc") / std::to_string(pid) / "cmdline");
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// The X server every case draws in; also makes this process the subreaper that keeps every
// terminal the launcher double-forks below it.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << "cannot become a child subreaper";
    ASSERT_TRUE(find_program("Xvfb"))
        << "Xvfb is not installed; the terminal tests draw in it (Debian: xvfb)";
    folder_ = make_temporary_folder("velto-xvfb");
    ASSERT_FALSE(folder_.empty()) << "cannot create a temporary folder";
    const Result<support::ReadyProgram> started =
        support::start_and_read_line({"Xvfb", "-displayfd", std::to_string(support::kReadyFd),
                                      "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                                     folder_ / "xvfb.log", kServerTimeout);
    ASSERT_TRUE(started) << started.error();
    pid_ = started->pid;
    display_ = ":" + started->line;
  }

  void TearDown() override {
    support::end_descendants({}, kGrace);
    std::error_code error;
    if (!folder_.empty()) fs::remove_all(folder_, error);
  }

  pid_t pid() const { return pid_; }
  const std::string& display() const { return display_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  std::string display_;
};

XServer* const x_server = static_cast<XServer*>(::testing::AddGlobalTestEnvironment(new XServer));

struct TerminalCase {
  std::string name;
  TerminalConfig terminal;
  std::string program;            // what must be installed
  std::string terminal_variable;  // $TERMINAL, for the system terminal
  // A program and arguments, in order, that a process of the window was started with.
  std::vector<std::string> started_with;
};

std::vector<TerminalCase> all_cases() {
  std::vector<TerminalCase> cases;
  for (const char* name :
       {"xterm",     "gnome-terminal", "konsole",       "xfce4-terminal",  "kitty",
        "alacritty", "tilix",          "lxterminal",    "qterminal",       "urxvt",
        "st",        "zutty",          "mate-terminal", "terminator",      "sakura",
        "foot",      "terminology",    "mlterm",        "cool-retro-term", "kgx",
        "Eterm",     "termit"}) {
    cases.push_back({name, {"custom", name}, name, "", {}});
  }
  cases.push_back({"system terminal from TERMINAL with arguments",
                   {"system", ""},
                   "xterm",
                   "xterm -bg navy",
                   {"xterm", "-bg", "navy"}});
  return cases;
}

// Names the case in gtest's messages instead of dumping its bytes.
void PrintTo(const TerminalCase& c, std::ostream* out) {
  *out << c.name;
}

std::string test_name(const ::testing::TestParamInfo<TerminalCase>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

bool terminals_required() {
  const char* required = std::getenv("VELTO_REQUIRE_TERMINALS");
  return required != nullptr && std::string(required) == "1";
}

// Interactive shells of the window: bash processes below this one whose folder is `folder`.
std::set<pid_t> shells_in(const fs::path& folder) {
  std::set<pid_t> shells;
  for (const pid_t pid : support::descendants()) {
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::error_code error;
    if (first_line(proc / "comm") == "bash" && fs::read_symlink(proc / "cwd", error) == folder) {
      shells.insert(pid);
    }
  }
  return shells;
}

std::vector<fs::path> files_named_pwned(const fs::path& root) {
  std::vector<fs::path> found;
  const auto check = [&found](const fs::directory_entry& entry) {
    if (entry.path().filename().string().starts_with("pwned")) found.push_back(entry.path());
  };
  std::error_code error;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, error)) {
    check(entry);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path(), error)) {
    check(entry);
  }
  return found;
}

class RealTerminal : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    const TerminalCase& c = GetParam();
    std::vector<std::string> needed = {c.program};
    if (c.program == "foot") needed.push_back("weston");
    for (const std::string& program : needed) {
      if (find_program(program)) continue;
      if (terminals_required()) FAIL() << program << " is not installed";
      GTEST_SKIP() << program << " is not installed";
    }
    ASSERT_FALSE(x_server->display().empty()) << "no X server: Xvfb did not start";
    ASSERT_TRUE(find_program("dbus-daemon"))
        << "dbus-daemon is not installed; each case runs its own session bus (Debian: dbus-bin)";

    root_ = make_temporary_folder("velto-terminal");
    ASSERT_FALSE(root_.empty()) << "cannot create a temporary folder";
    project_ = root_ / kHostileFolderName;
    for (const char* folder : {"home", "config", "cache", "data", "state", "out"}) {
      fs::create_directory(root_ / folder);
    }
    fs::create_directory(project_);
    ASSERT_EQ(mkdir((root_ / "runtime").c_str(), 0700), 0);
    set_environment(c);

    // After the environment: the servers the bus starts for a terminal inherit the daemon's.
    const Result<support::ReadyProgram> bus =
        support::start_and_read_line({"dbus-daemon", "--session", "--nofork",
                                      "--print-address=" + std::to_string(support::kReadyFd)},
                                     root_ / "dbus.log", kServerTimeout);
    ASSERT_TRUE(bus) << bus.error();
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->line.c_str(), 1);
    // terminology asks for a system bus as well.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->line.c_str(), 1);

    if (c.program == "foot") {
      ASSERT_NO_FATAL_FAILURE(start_wayland());
    }
  }

  void TearDown() override {
    support::end_descendants({x_server->pid()}, kGrace);
    const std::set<pid_t> left = support::descendants({x_server->pid()});
    std::string listed;
    for (const pid_t pid : left)
      listed += "\n  " + support::describe_process(pid);
    EXPECT_TRUE(left.empty()) << "still running after the case:" << listed;
    std::error_code error;
    if (!root_.empty()) fs::remove_all(root_, error);
  }

  void set_environment(const TerminalCase& c) {
    const std::pair<const char*, fs::path> folders[] = {{"HOME", root_ / "home"},
                                                        {"XDG_CONFIG_HOME", root_ / "config"},
                                                        {"XDG_CACHE_HOME", root_ / "cache"},
                                                        {"XDG_DATA_HOME", root_ / "data"},
                                                        {"XDG_STATE_HOME", root_ / "state"},
                                                        {"XDG_RUNTIME_DIR", root_ / "runtime"}};
    for (const auto& [name, folder] : folders)
      setenv(name, folder.c_str(), 1);
    // gnome-terminal refuses to start in a locale that is not UTF-8.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
    // No accessibility bus: GTK terminals would otherwise wait for one.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("DISPLAY", x_server->display().c_str(), 1);
    unsetenv("XAUTHORITY");
    setenv("SHELL", "/bin/bash", 1);
    unsetenv("WAYLAND_DISPLAY");
    if (c.terminal_variable.empty()) {
      unsetenv("TERMINAL");
    } else {
      setenv("TERMINAL", c.terminal_variable.c_str(), 1);
    }
  }

  // foot draws only on Wayland; weston's headless backend has no seat, which foot refuses, so
  // weston runs nested in the X server.
  void start_wayland() {
    constexpr const char* kSocket = "wayland-velto";
    const fs::path log = root_ / "weston.log";
    const Result<pid_t> weston = support::start_program(
        {"weston", "--backend=x11-backend.so", std::string("--socket=") + kSocket, "--idle-time=0"},
        log);
    ASSERT_TRUE(weston) << weston.error();
    const Clock::time_point start = Clock::now();
    while (!fs::exists(root_ / "runtime" / kSocket)) {
      ASSERT_NE(waitpid(weston.value(), nullptr, WNOHANG), weston.value())
          << "weston ended before it was ready; its output:\n"
          << tail_of(log);
      ASSERT_LT(Clock::now() - start, kServerTimeout)
          << "weston was not ready within 10 s; its output:\n"
          << tail_of(log);
      std::this_thread::sleep_for(50ms);
    }
    setenv("WAYLAND_DISPLAY", kSocket, 1);
  }

  // Waits for the command's marker; gives up early once nothing the launch started is left.
  // Empty when the marker came, else what went wrong.
  std::string wait_for(const fs::path& marker, const std::set<pid_t>& before_launch) {
    const Clock::time_point start = Clock::now();
    while (!fs::exists(marker)) {
      support::reap_ended_children();
      const std::set<pid_t> now = support::descendants({x_server->pid()});
      const bool launch_ended = std::ranges::includes(before_launch, now);
      if (fs::exists(marker)) break;
      std::ostringstream problem;
      problem << std::fixed << std::setprecision(1);
      if (launch_ended) {
        problem << "the terminal ended after " << seconds_since(start)
                << " s without running the command";
      } else if (Clock::now() - start > kCommandTimeout) {
        problem << "the command did not finish within " << kCommandTimeout.count()
                << " s; running:";
        for (const pid_t pid : now) {
          if (!before_launch.contains(pid)) problem << "\n  " << support::describe_process(pid);
        }
      } else {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      for (const char* log : {"dbus.log", "weston.log"}) {
        if (fs::exists(root_ / log)) problem << "\n" << log << ":\n" << tail_of(root_ / log);
      }
      return problem.str();
    }
    return "";
  }

  // A process of the window started with `expected`: its program by name, then its arguments
  // in a row.
  bool window_started_with(const std::vector<std::string>& expected) {
    for (const pid_t pid : support::descendants()) {
      const std::vector<std::string> arguments = arguments_of(pid);
      if (arguments.empty() || fs::path(arguments[0]).filename() != expected[0]) continue;
      if (std::search(arguments.begin() + 1, arguments.end(), expected.begin() + 1,
                      expected.end()) != arguments.end()) {
        return true;
      }
    }
    return false;
  }

  fs::path root_;
  fs::path project_;
};

TEST_P(RealTerminal, RunsTheCommandInTheProjectAndKeepsAShellOpen) {
  const TerminalCase& c = GetParam();
  const fs::path out = root_ / "out";
  const std::string command = "pwd -P > " + (out / "pwd").string() +
                              "; printf '%s\\n' \"$SHELL\" > " + (out / "shell").string() +
                              "; touch " + (out / "done").string();

  const std::set<pid_t> before_launch = support::descendants({x_server->pid()});
  const Clock::time_point start = Clock::now();
  const Status launched = run_in_terminal(c.terminal, project_.string(), command);
  const double returned_after = seconds_since(start);
  ASSERT_TRUE(launched) << launched.error();
  const std::string problem = wait_for(out / "done", before_launch);
  const double finished_after = seconds_since(start);
  std::cout << std::fixed << std::setprecision(2) << "[ timing   ] " << c.name
            << ": run_in_terminal returned after " << returned_after << " s; ";
  if (problem.empty()) {
    std::cout << "the command finished after " << finished_after << " s" << std::endl;
  } else {
    std::cout << "the command did not finish" << std::endl;
  }

  // Checked whether or not the command ran: a name run as shell text runs at the start.
  std::string pwned;
  for (const fs::path& file : files_named_pwned(root_))
    pwned += "\n  " + file.string();
  EXPECT_EQ(pwned, "") << "the folder name ran as shell text";
  ASSERT_EQ(problem, "");

  const fs::path project = fs::canonical(project_);
  EXPECT_EQ(first_line(out / "pwd"), project.string()) << "the command ran in the wrong folder";
  EXPECT_EQ(first_line(out / "shell"), "/bin/bash") << "$SHELL in the window is not the user's";
  if (!c.started_with.empty()) {
    EXPECT_TRUE(window_started_with(c.started_with))
        << "no process of the window was started as " << ::testing::PrintToString(c.started_with);
  }

  // The command's own shell ends right after the marker; what is left in the folder is the one
  // the window keeps. Were the window closed, the hung-up terminal would end it.
  std::this_thread::sleep_for(500ms);
  const std::set<pid_t> shells = shells_in(project);
  ASSERT_FALSE(shells.empty()) << "no interactive shell in the project folder after the command";
  std::this_thread::sleep_for(1s);
  const std::set<pid_t> later = shells_in(project);
  EXPECT_TRUE(std::ranges::any_of(shells, [&later](pid_t pid) { return later.contains(pid); }))
      << "the shell in the project folder ended within a second: the window closed";
}

INSTANTIATE_TEST_SUITE_P(AllKnown, RealTerminal, ::testing::ValuesIn(all_cases()), test_name);

// A terminal that cannot get going is a failure with the terminal's own reason, not a launch.
TEST(RealTerminalFailure, IsReportedWithTheTerminalsReason) {
  struct Case {
    std::string terminal;
    std::string display;  // DISPLAY; WAYLAND_DISPLAY is never set
    std::string reason;   // in the error text after the terminal's name
  };
  const std::vector<Case> cases = {
      {"foot", x_server->display(), "failed to connect to wayland"},
      {"xterm", ":97", "Can't open display"},
      {"urxvt", ":97", "can't open display"},
  };
  const fs::path runtime = make_temporary_folder("velto-runtime");
  ASSERT_FALSE(runtime.empty());
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    if (!find_program(c.terminal)) {
      if (terminals_required()) ADD_FAILURE() << c.terminal << " is not installed";
      continue;
    }
    setenv("DISPLAY", c.display.c_str(), 1);
    const Status status = run_in_terminal({"custom", c.terminal}, runtime.string(), "true");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with("无法打开终端 " + c.terminal + ": ")) << status.error();
    EXPECT_NE(status.error().find(c.reason), std::string::npos) << status.error();
  }
  support::end_descendants({x_server->pid()}, kGrace);
  std::error_code error;
  fs::remove_all(runtime, error);
}

}  // namespace
}  // namespace velto::launch
