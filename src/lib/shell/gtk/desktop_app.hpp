#pragma once

namespace velto::shell {

struct DesktopOptions {
  // Lets WebKitWebDriver drive the window: automation allowed on the web context, the window's
  // own view handed to the session, an ephemeral website data store. Test stubs for dialogs
  // and the opener exist only in this mode.
  bool automation = false;
  // Opens the launch palette once the page has loaded: in this window, or in the window of the
  // Velto already running, which the start then only asks to.
  bool palette = false;
};

// Opens the Velto window and runs until it is closed; returns the process's exit code.
int run_desktop(int argc, char** argv, const DesktopOptions& options);

}  // namespace velto::shell
