#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/process.hpp"
#include "launch/terminal.hpp"
#include "launch/terminal_kind.hpp"
#include "launch/terminal_linux.hpp"
#include "support/white_space.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;

bool is_known(std::string_view name) {
  for (const std::string_view known : kKnownTerminals) {
    if (known == name) return true;
  }
  return false;
}

// Run by /bin/sh inside the terminal, with the folder, the command and the user's shell as $1,
// $2 and $3: they stay data and are never parsed as part of this text. The command runs in the
// user's shell as if typed there (-i reads the same start-up files); the window then keeps an
// interactive shell in the folder. A folder that cannot be entered is reported by cd, and the
// command is not run elsewhere.
// Job control (set -m) runs the command as a job of its own and hands the terminal back to this
// shell when it ends; without it an interactive shell that execs its last command leaves the
// terminal to a finished process group, and the shell the window keeps cannot read input.
// It also keeps Ctrl+C with the command; the trap covers a /bin/sh without job control.
constexpr const char* kLaunchScript =
    "set -m 2>/dev/null\n"
    "trap : INT QUIT\n"
    "d=$1\n"
    "case $d in /*) ;; *) d=./$d ;; esac\n"
    "if cd -- \"$d\"; then \"$3\" -i -c \"$2\"; fi\n"
    "exec \"$3\"\n";

std::string user_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && !is_blank(shell)) {
    if (const std::optional<std::string> found = find_program(shell)) return *found;
  }
  return "/bin/sh";
}

struct ChosenTerminal {
  std::string program;
  std::string known_as;  // empty for a terminal Velto does not know
};

// Known by the name it was given, else by the file it leads to: x-terminal-emulator is a link
// to the desktop's terminal, and Debian's wrappers (gnome-terminal.wrapper) stand beside the
// program they wrap.
ChosenTerminal identify(const std::string& program) {
  const std::string name = fs::path(program).filename().string();
  if (is_known(name)) return {program, name};
  const std::optional<std::string> found = find_program(program);
  if (!found) return {program, ""};
  std::error_code error;
  const fs::path real = fs::canonical(*found, error);
  if (error) return {program, ""};
  std::string real_name = real.filename().string();
  if (is_known(real_name)) return {real.string(), real_name};
  constexpr std::string_view wrapper = ".wrapper";
  if (real_name.ends_with(wrapper)) {
    real_name.resize(real_name.size() - wrapper.size());
    const std::string wrapped = (real.parent_path() / real_name).string();
    if (is_known(real_name) && find_program(wrapped)) return {wrapped, real_name};
  }
  return {program, ""};
}

Result<ChosenTerminal> desktop_terminal() {
  struct Candidate {
    std::string program;
    std::string label;  // as the error names it
  };
  std::vector<Candidate> candidates;
  const char* preferred = std::getenv("TERMINAL");
  if (preferred != nullptr && !is_blank(preferred)) {
    candidates.push_back({preferred, "$TERMINAL (" + std::string(preferred) + ")"});
  }
  candidates.push_back({"x-terminal-emulator", "x-terminal-emulator"});
  for (const std::string_view known : kKnownTerminals) {
    candidates.push_back({std::string(known), std::string(known)});
  }
  std::string tried;
  for (const Candidate& candidate : candidates) {
    if (find_program(candidate.program)) return identify(candidate.program);
    tried += (tried.empty() ? "" : ", ") + candidate.label;
  }
  return fail("找不到可用的终端: 已尝试 " + tried);
}

}  // namespace

std::string_view launch_script() {
  return kLaunchScript;
}

// Each known terminal's own way to get a working folder and a program with its arguments; any
// other terminal gets the -e form that xterm and x-terminal-emulator understand. Every option
// used here hands the rest of the arguments to the program as they are: none of them takes one
// text that the terminal would split or give to a shell.
std::vector<std::string> terminal_arguments(std::string_view terminal, const std::string& dir,
                                            const std::string& command, const std::string& shell) {
  std::vector<std::string> arguments;
  if (terminal == "gnome-terminal") {
    arguments = {"--working-directory=" + dir, "--"};
  } else if (terminal == "konsole") {
    arguments = {"--workdir=" + dir, "-e"};
  } else if (terminal == "xfce4-terminal") {
    arguments = {"--working-directory=" + dir, "-x"};
  } else if (terminal == "kitty") {
    arguments = {"--directory=" + dir};
  } else if (terminal == "alacritty") {
    arguments = {"--working-directory=" + dir, "-e"};
  } else if (terminal == "wezterm") {
    arguments = {"start", "--cwd=" + dir, "--"};
  } else if (terminal == "foot") {
    arguments = {"--working-directory=" + dir, "--"};
  } else {
    arguments = {"-e"};
  }
  arguments.insert(arguments.end(), {"/bin/sh", "-c", kLaunchScript, "velto", dir, command, shell});
  return arguments;
}

Status run_in_terminal(const TerminalConfig& terminal, const std::string& dir,
                       const std::string& command) {
  if (is_blank(command)) return fail("启动命令为空");
  Result<ChosenTerminal> chosen = ChosenTerminal{};
  if (terminal_kind_is(terminal.kind, "custom")) {
    if (is_blank(terminal.command)) return fail("自定义终端程序为空");
    chosen = identify(terminal.command);
  } else {
    chosen = desktop_terminal();
    if (!chosen) return chosen.failure();
  }
  const StartResult started = start_detached(
      chosen->program, terminal_arguments(chosen->known_as, dir, command, user_shell()));
  if (!started.ok()) return fail("无法打开终端 " + chosen->program + ": " + started.message);
  return {};
}

}  // namespace velto::launch
