// The arguments each Linux terminal gets, read the way that terminal reads its command line: for
// any folder, command and shell, the terminal must run exactly /bin/sh with the fixed launch
// script and the three texts as separate arguments, and may see the folder only as the value of
// its working-folder option. Terminals that take the program as one text split it with GLib's
// own g_shell_parse_argv here, as they do. The input is the folder, the command and the shell
// separated by NUL bytes.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "launch/terminal_linux.hpp"

namespace {

using Strings = std::vector<std::string>;
using velto::fuzz::require;

enum class Reads {
  arguments,   // the program and its arguments each as their own
  glib_text,   // one text split by g_shell_parse_argv
  shell_text,  // one text run by $SHELL -c
};

// What a terminal's manual and the terminal itself say about the options Velto may use. Every
// other option is refused by the reading below: among them the ones that take a single text the
// terminal splits or hands to a shell where Velto gives separate arguments (xfce4-terminal -e,
// gnome-terminal -e/-x, terminator -e, mate-terminal -e, sakura -x).
struct TerminalRules {
  std::string_view name;
  std::string_view subcommand;     // a word that comes first, or empty
  std::string_view folder_option;  // "--option=": the rest of the argument is the folder as is
  // The option after which the remaining arguments are the program; empty when the first
  // argument that is no option starts the program.
  std::string_view program_follows;
  Reads reads = Reads::arguments;
};

constexpr TerminalRules kRules[] = {
    {"gnome-terminal", "", "--working-directory=", "--"},
    {"kgx", "", "--working-directory=", "--"},
    {"konsole", "", "--workdir=", "-e"},
    {"xfce4-terminal", "", "--working-directory=", "-x"},
    {"mate-terminal", "", "--working-directory=", "-x"},
    {"lxterminal", "", "--working-directory=", "-e"},
    {"qterminal", "", "", "-e"},
    {"tilix", "", "--working-directory=", "-e", Reads::glib_text},
    {"terminator", "", "--working-directory=", "-x"},
    {"kitty", "", "--directory=", ""},
    {"alacritty", "", "--working-directory=", "-e"},
    {"wezterm", "start", "--cwd=", "--"},
    {"foot", "", "--working-directory=", "--"},
    {"footclient", "", "--working-directory=", "--"},
    {"sakura", "", "", "-e", Reads::glib_text},
    {"terminology", "", "--current-directory=", "-e", Reads::shell_text},
    {"termit", "", "", "-e", Reads::glib_text},
    {"mlterm", "", "--working-directory=", "-e"},
    {"urxvt", "", "", "-e"},
    {"rxvt-unicode", "", "", "-e"},
    {"urxvtc", "", "", "-e"},
    {"urxvtcd", "", "", "-e"},
    {"st", "", "", "-e"},
    {"stterm", "", "", "-e"},
    {"zutty", "", "", "-e"},
    {"Eterm", "", "", "-e"},
    {"cool-retro-term", "", "", "-e"},
    {"xterm", "", "", "-e"},
    {"uxterm", "", "", "-e"},
    {"lxterm", "", "", "-e"},
    {"koi8rxterm", "", "", "-e"},
    // x-terminal-emulator, a custom program or anything else: Debian asks every
    // x-terminal-emulator to take -e followed by the program and its arguments.
    {"", "", "", "-e"},
};

struct Reading {
  std::optional<std::string> folder;
  Strings program;  // the program and its arguments
};

std::optional<Strings> glib_split(const std::string& text) {
  gint count = 0;
  gchar** words = nullptr;
  if (!g_shell_parse_argv(text.c_str(), &count, &words, nullptr)) return std::nullopt;
  Strings result(words, words + count);
  g_strfreev(words);
  return result;
}

// The command line as the terminal reads it; nothing when the terminal would take an argument as
// anything other than the folder option, the program or the fixed words.
std::optional<Reading> read_as(const TerminalRules& rules, const Strings& arguments) {
  Reading reading;
  std::size_t i = 0;
  if (!rules.subcommand.empty()) {
    if (arguments.empty() || arguments[0] != rules.subcommand) return std::nullopt;
    ++i;
  }
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!rules.folder_option.empty() && argument.starts_with(rules.folder_option) &&
        !reading.folder) {
      reading.folder = argument.substr(rules.folder_option.size());
    } else if (!rules.program_follows.empty() && argument == rules.program_follows) {
      reading.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             arguments.end());
      break;
    } else if (rules.program_follows.empty() && !argument.starts_with('-')) {
      reading.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    } else {
      return std::nullopt;
    }
  }
  if (rules.reads != Reads::arguments) {
    if (reading.program.size() != 1) return std::nullopt;
    std::optional<Strings> words = glib_split(reading.program.front());
    if (!words) return std::nullopt;
    reading.program = std::move(*words);
  }
  // xterm and its kin run a lone argument after -e through a shell when it names no program: the
  // program must come with arguments of its own.
  if (reading.program.size() < 2) return std::nullopt;
  return reading;
}

// Shells that read single quotes and backslashes as /bin/sh does.
bool is_posix_shell(const std::string& shell) {
  const std::string name = std::filesystem::path(shell).filename().string();
  for (const std::string_view posix :
       {"sh", "bash", "dash", "zsh", "ksh", "ksh93", "mksh", "yash", "posh"}) {
    if (name == posix) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Strings pieces =
      velto::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
  pieces.resize(3);
  const std::string& dir = pieces[0];
  const std::string& command = pieces[1];
  const std::string& shell = pieces[2];
  // The script is fixed text: whatever the folder and the command are, they are never part of it.
  static const std::string script(velto::launch::launch_script());

  for (const TerminalRules& rules : kRules) {
    const velto::launch::TerminalCall call =
        velto::launch::terminal_call(rules.name, dir, command, shell);
    const std::optional<Reading> reading = read_as(rules, call.arguments);
    require(reading.has_value(), "the terminal reads only the folder option and a program");
    require(reading->program == Strings{"/bin/sh", "-c", script, "velto", dir, command, shell},
            "the terminal runs the fixed script with folder, command and shell as arguments");
    if (reading->folder) require(*reading->folder == dir, "the folder option carries the folder");
    if (rules.reads == Reads::shell_text) {
      const bool sh_reads_it = std::find(call.environment.begin(), call.environment.end(),
                                         "SHELL=/bin/sh") != call.environment.end();
      require(sh_reads_it || is_posix_shell(shell),
              "a shell with /bin/sh's quoting reads the text");
    } else {
      require(call.environment.empty(), "the terminal's environment is Velto's");
    }
  }
  for (const velto::launch::KnownTerminal& known : velto::launch::known_terminals()) {
    bool has_rules = false;
    for (const TerminalRules& rules : kRules)
      has_rules = has_rules || rules.name == known.name;
    require(has_rules, "every known terminal is read by its own rules");
  }
  return 0;
}
