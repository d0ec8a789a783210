#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launch/process.hpp"
#include "launch/process_linux.hpp"
#include "launch/terminal.hpp"
#include "launch/terminal_kind.hpp"
#include "launch/terminal_linux.hpp"
#include "support/white_space.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using Form = ProgramForm;

// Each terminal's way to run a program with separate arguments, as tried with the terminal
// itself. Where a terminal takes the program as one text (tilix, sakura, termit split it like
// GLib; terminology hands it to $SHELL), every word is quoted for that reading. Working-folder
// options are left out where the terminal will not start on a folder that is gone (urxvt,
// sakura) or breaks on it (qterminal, cool-retro-term); the launch script enters the folder
// either way.
constexpr std::array kTerminals = {
    KnownTerminal{"gnome-terminal", "", "--working-directory=", "--"},
    KnownTerminal{"kgx", "", "--working-directory=", "--"},
    KnownTerminal{"konsole", "", "--workdir=", "-e"},
    KnownTerminal{"xfce4-terminal", "", "--working-directory=", "-x"},
    KnownTerminal{"mate-terminal", "", "--working-directory=", "-x"},
    KnownTerminal{"lxterminal", "", "--working-directory=", "-e"},
    KnownTerminal{"qterminal", "", "", "-e"},
    KnownTerminal{"tilix", "", "--working-directory=", "-e", Form::glib_text},
    KnownTerminal{"terminator", "", "--working-directory=", "-x"},
    KnownTerminal{"kitty", "", "--directory=", ""},
    KnownTerminal{"alacritty", "", "--working-directory=", "-e"},
    KnownTerminal{"wezterm", "start", "--cwd=", "--"},
    KnownTerminal{"foot", "", "--working-directory=", "--", Form::separate, true},
    KnownTerminal{"sakura", "", "", "-e", Form::glib_text},
    KnownTerminal{"terminology", "", "--current-directory=", "-e", Form::shell_text},
    KnownTerminal{"termit", "", "", "-e", Form::glib_text},
    KnownTerminal{"mlterm", "", "--working-directory=", "-e"},
    KnownTerminal{"urxvt", "", "", "-e"},
    KnownTerminal{"st", "", "", "-e"},
    KnownTerminal{"zutty", "", "", "-e"},
    KnownTerminal{"Eterm", "", "", "-e"},
    KnownTerminal{"cool-retro-term", "", "", "-e"},
    KnownTerminal{"xterm", "", "", "-e"},
};

// Other names of the terminals above: a client, a link or a wrapper script that takes the same
// arguments. Not tried by name, as they come in the same packages.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kOtherNames = {{
    {"footclient", "foot"},
    {"rxvt-unicode", "urxvt"},
    {"urxvtc", "urxvt"},
    {"urxvtcd", "urxvt"},
    {"stterm", "st"},
    {"uxterm", "xterm"},
    {"lxterm", "xterm"},
    {"koi8rxterm", "xterm"},
}};

// xterm's form, which Debian asks of every x-terminal-emulator.
constexpr KnownTerminal kAnyTerminal{"", "", "", "-e"};

const KnownTerminal* find_known(std::string_view name) {
  for (const auto& [other, known] : kOtherNames) {
    if (other == name) name = known;
  }
  const auto found = std::find_if(kTerminals.begin(), kTerminals.end(),
                                  [&](const KnownTerminal& known) { return known.name == name; });
  return found == kTerminals.end() ? nullptr : &*found;
}

// Run by /bin/sh inside the terminal, with the folder, the command and the user's shell as $1,
// $2 and $3: they stay data and are never parsed as part of this text. The command runs in the
// user's shell as if typed there (-i reads the same start-up files); the window then keeps an
// interactive shell in the folder. A folder that cannot be entered is reported by cd, and the
// command is not run elsewhere.
// SHELL names the user's shell again: some terminals set it to the program they start (foot
// does when that is a login shell such as /bin/sh), and programs started from the window would
// take /bin/sh for the user's shell.
// Job control (set -m) runs the command as a job of its own and hands the terminal back to this
// shell when it ends; without it an interactive shell that execs its last command leaves the
// terminal to a finished process group, and the shell the window keeps cannot read input.
// It also keeps Ctrl+C with the command; the trap covers a /bin/sh without job control.
constexpr const char* kLaunchScript =
    "set -m 2>/dev/null\n"
    "trap : INT QUIT\n"
    "SHELL=$3\n"
    "export SHELL\n"
    "d=$1\n"
    "case $d in /*) ;; *) d=./$d ;; esac\n"
    "if cd -- \"$d\"; then \"$3\" -i -c \"$2\"; fi\n"
    "exec \"$3\"\n";

// How long a terminal is watched after it starts: long enough for a terminal that cannot run
// (a wrong option, no display) to end, short enough not to hold back the answer of one that runs.
constexpr std::chrono::milliseconds kStartWatch{500};

// One word for a shell or for GLib's shell-like splitting: quoted, every quote outside quotes.
std::string single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Shells whose quoting single_quoted is written for. Another user shell (fish reads backslashes
// inside quotes, csh no line breaks) must not read a text meant for /bin/sh.
bool is_posix_shell(const std::string& shell) {
  constexpr std::string_view kPosixShells[] = {"sh",    "bash", "dash", "zsh", "ksh",
                                               "ksh93", "mksh", "yash", "posh"};
  const std::string name = fs::path(shell).filename().string();
  return std::find(std::begin(kPosixShells), std::end(kPosixShells), name) !=
         std::end(kPosixShells);
}

std::string user_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && !is_blank(shell)) {
    if (const std::optional<std::string> found = find_program(shell)) return *found;
  }
  return "/bin/sh";
}

bool has_wayland_display() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && !is_blank(display);
}

// A program to start as the terminal, with arguments of the user's that come before Velto's.
struct TerminalProgram {
  std::string program;
  std::vector<std::string> leading_arguments;
};

// A terminal as the user names it: the whole text when it names a program (a path may hold
// blanks), else its first word, with the other words as leading arguments ("xterm -bg navy").
// Split at blanks only: nothing in the text is read as a shell would. Nothing when neither
// names a program.
std::optional<TerminalProgram> named_terminal(const std::string& text) {
  if (find_program(text)) return TerminalProgram{text, {}};
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + ' ') {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.size() < 2 || !find_program(words.front())) return std::nullopt;
  return TerminalProgram{words.front(), {words.begin() + 1, words.end()}};
}

struct ChosenTerminal {
  TerminalProgram started;
  const KnownTerminal* known = nullptr;  // null for a terminal Velto does not know
};

// Known by the name it was given, else by the file it leads to: x-terminal-emulator is a link
// to the desktop's terminal, and Debian's wrappers (gnome-terminal.wrapper) stand beside the
// program they wrap.
ChosenTerminal identify(TerminalProgram terminal) {
  const std::string name = fs::path(terminal.program).filename().string();
  if (const KnownTerminal* known = find_known(name)) return {std::move(terminal), known};
  const std::optional<std::string> found = find_program(terminal.program);
  if (!found) return {std::move(terminal)};
  std::error_code error;
  const fs::path real = fs::canonical(*found, error);
  if (error) return {std::move(terminal)};
  std::string real_name = real.filename().string();
  if (const KnownTerminal* known = find_known(real_name)) {
    terminal.program = real.string();
    return {std::move(terminal), known};
  }
  constexpr std::string_view wrapper = ".wrapper";
  if (real_name.ends_with(wrapper)) {
    real_name.resize(real_name.size() - wrapper.size());
    const std::string wrapped = (real.parent_path() / real_name).string();
    const KnownTerminal* known = find_known(real_name);
    if (known != nullptr && find_program(wrapped)) {
      terminal.program = wrapped;
      return {std::move(terminal), known};
    }
  }
  return {std::move(terminal)};
}

Result<ChosenTerminal> desktop_terminal() {
  struct Candidate {
    std::string text;
    std::string label;  // as the error names it
  };
  std::vector<Candidate> candidates;
  const char* preferred = std::getenv("TERMINAL");
  if (preferred != nullptr && !is_blank(preferred)) {
    candidates.push_back({preferred, "$TERMINAL (" + std::string(preferred) + ")"});
  }
  candidates.push_back({"x-terminal-emulator", "x-terminal-emulator"});
  for (const KnownTerminal& known : kTerminals) {
    candidates.push_back({std::string(known.name), std::string(known.name)});
  }
  const bool wayland = has_wayland_display();
  std::string tried;
  for (const Candidate& candidate : candidates) {
    std::string label = candidate.label;
    if (std::optional<TerminalProgram> program = named_terminal(candidate.text)) {
      ChosenTerminal chosen = identify(std::move(*program));
      if (chosen.known == nullptr || !chosen.known->needs_wayland || wayland) return chosen;
      label += " (需要 Wayland)";
    }
    tried += (tried.empty() ? "" : ", ") + label;
  }
  return fail("找不到可用的终端: 已尝试 " + tried);
}

}  // namespace

std::span<const KnownTerminal> known_terminals() {
  return kTerminals;
}

std::string_view launch_script() {
  return kLaunchScript;
}

TerminalCall terminal_call(std::string_view terminal, const std::string& dir,
                           const std::string& command, const std::string& shell) {
  const KnownTerminal* found = find_known(terminal);
  const KnownTerminal& known = found != nullptr ? *found : kAnyTerminal;
  TerminalCall call;
  if (!known.subcommand.empty()) call.arguments.emplace_back(known.subcommand);
  if (!known.folder_option.empty())
    call.arguments.push_back(std::string(known.folder_option) + dir);
  if (!known.program_option.empty()) call.arguments.emplace_back(known.program_option);
  const std::vector<std::string> program = {"/bin/sh", "-c",    kLaunchScript, "velto",
                                            dir,       command, shell};
  if (known.form == Form::separate) {
    call.arguments.insert(call.arguments.end(), program.begin(), program.end());
    return call;
  }
  std::string text;
  for (const std::string& word : program)
    text += (text.empty() ? "" : " ") + single_quoted(word);
  call.arguments.push_back(std::move(text));
  if (known.form == Form::shell_text && !is_posix_shell(shell)) {
    call.environment.push_back("SHELL=/bin/sh");
  }
  return call;
}

Status run_in_terminal(const TerminalConfig& terminal, const std::string& dir,
                       const std::string& command) {
  if (is_blank(command)) return fail("启动命令为空");
  Result<ChosenTerminal> chosen = ChosenTerminal{};
  if (terminal_kind_is(terminal.kind, "custom")) {
    if (is_blank(terminal.command)) return fail("自定义终端程序为空");
    std::optional<TerminalProgram> program = named_terminal(terminal.command);
    chosen = identify(program ? std::move(*program) : TerminalProgram{terminal.command, {}});
  } else {
    chosen = desktop_terminal();
    if (!chosen) return chosen.failure();
  }
  const std::string& program = chosen->started.program;
  const std::string_view known_as = chosen->known != nullptr ? chosen->known->name : "";
  // A relative folder is Velto's, but a terminal that enters its working-folder option first
  // would take it from there a second time.
  std::error_code error;
  const fs::path absolute = fs::absolute(dir, error);
  TerminalCall call =
      terminal_call(known_as, error ? dir : absolute.string(), command, user_shell());
  std::vector<std::string> arguments = chosen->started.leading_arguments;
  arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
  const StartResult started =
      start_watched({program, std::move(arguments), std::move(call.environment)}, kStartWatch);
  if (!started.ok()) return fail("无法打开终端 " + program + ": " + started.message);
  return {};
}

}  // namespace velto::launch
