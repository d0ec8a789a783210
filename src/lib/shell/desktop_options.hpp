#pragma once

#include <string_view>

namespace velto::shell {

// How a start of the window module runs, from the program's arguments.
struct DesktopOptions {
  // Lets the platform's WebDriver drive the window, with storage of its own. Test stand-ins for
  // dialogs and the opener exist only in this mode.
  bool automation = false;
  // Opens the launch palette once the page has loaded: in this window, or in the window of the
  // Velto already running, which the start then only asks to.
  bool palette = false;
  // `velto --check-window`: the window's self-check, hidden, on its own (never the session's one
  // Velto), printing one line per step and ending with its outcome.
  bool check = false;

  // Only a plain start is the session's one Velto, or hands its request to the one there is:
  // test windows and the check run beside it.
  bool single_instance() const { return !automation && !check; }
};

// The options of a start: `automation` as the loader was told, the others from the arguments.
inline DesktopOptions desktop_options(int argc, char** argv, bool automation) {
  DesktopOptions options;
  options.automation = automation;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    options.palette = options.palette || argument == "--palette";
    options.check = options.check || argument == "--check-window";
  }
  return options;
}

}  // namespace velto::shell
