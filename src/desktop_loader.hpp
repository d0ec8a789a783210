#pragma once

namespace velto {

// Loads the window module that belongs to this program and runs the window from it; on a missing
// or broken module it says so on stderr and returns 1.
int run_desktop_module(int argc, char** argv, bool automation);

#ifndef _WIN32
// The same for the desktop search's provider (`velto --search-provider`), a module of its own
// that links GIO but not the window's GTK and WebKit.
int run_search_provider_module(int argc, char** argv);
#endif

}  // namespace velto
