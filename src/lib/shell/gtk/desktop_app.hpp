#pragma once

#include "shell/desktop_options.hpp"

namespace velto::shell {

// Opens the Velto window and runs until it is closed; returns the process's exit code.
int run_desktop(int argc, char** argv, const DesktopOptions& options);

}  // namespace velto::shell
