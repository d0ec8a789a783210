// The arguments each Linux terminal gets, read the way that terminal reads its command line: for
// any folder, command and shell, the terminal must run exactly /bin/sh with the fixed launch
// script and the three texts as separate arguments, and may see the folder only as the value of
// its working-folder option. The input is the folder, the command and the shell separated by
// NUL bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "launch/terminal_linux.hpp"

namespace {

using Strings = std::vector<std::string>;
using velto::fuzz::require;

// What a terminal's manual says about the options Velto may use. Every other option is refused
// by the reading below: among them the ones that take a single text the terminal splits or
// hands to a shell (xfce4-terminal -e, gnome-terminal -e/-x, terminator -e).
struct TerminalRules {
  std::string_view name;
  std::string_view subcommand;     // a word that comes first, or empty
  std::string_view folder_option;  // "--option=": the rest of the argument is the folder as is
  // The option after which the remaining arguments are the program and its arguments, each
  // passed on untouched; empty when the first argument that is no option starts the program.
  std::string_view program_follows;
  // konsole and xterm run a lone argument after -e through a shell when it names no program: the
  // program must come with arguments of its own.
  bool lone_argument_is_shell_text;
};

constexpr TerminalRules kRules[] = {
    {"gnome-terminal", "", "--working-directory=", "--", false},
    {"konsole", "", "--workdir=", "-e", true},
    {"xfce4-terminal", "", "--working-directory=", "-x", false},
    {"kitty", "", "--directory=", "", false},
    {"alacritty", "", "--working-directory=", "-e", false},
    {"wezterm", "start", "--cwd=", "--", false},
    {"foot", "", "--working-directory=", "--", false},
    {"xterm", "", "", "-e", true},
    // x-terminal-emulator, a custom program or anything else: Debian asks every
    // x-terminal-emulator to take -e followed by the program and its arguments.
    {"", "", "", "-e", true},
};

struct Reading {
  std::optional<std::string> folder;
  Strings program;  // the program and its arguments
};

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
  if (reading.program.empty()) return std::nullopt;
  if (rules.lone_argument_is_shell_text && reading.program.size() == 1) return std::nullopt;
  return reading;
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
    const Strings arguments = velto::launch::terminal_arguments(rules.name, dir, command, shell);
    const std::optional<Reading> reading = read_as(rules, arguments);
    require(reading.has_value(), "the terminal reads only the folder option and a program");
    require(reading->program == Strings{"/bin/sh", "-c", script, "velto", dir, command, shell},
            "the terminal runs the fixed script with folder, command and shell as arguments");
    if (reading->folder) require(*reading->folder == dir, "the folder option carries the folder");
  }
  for (const std::string_view name : velto::launch::kKnownTerminals) {
    bool has_rules = false;
    for (const TerminalRules& rules : kRules)
      has_rules = has_rules || rules.name == name;
    require(has_rules, "every known terminal is read by its own rules");
  }
  return 0;
}
