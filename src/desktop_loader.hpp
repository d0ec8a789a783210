#pragma once

namespace velto {

// Loads the window module that belongs to this program and runs the window from it; on a missing
// or broken module it says so on stderr and returns 1.
int run_desktop_module(int argc, char** argv, bool automation);

}  // namespace velto
