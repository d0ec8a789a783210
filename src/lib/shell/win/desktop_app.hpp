#pragma once

#include "shell/desktop_options.hpp"

namespace velto::shell::win {

// Opens the Velto window on Windows and runs its message loop until it is closed; returns the
// exit code when it cannot open. A plain start whose session already has a Velto hands it the
// request (raise, or open the palette) and returns 0.
int run_desktop(const DesktopOptions& options);

}  // namespace velto::shell::win
