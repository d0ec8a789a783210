#include "shell/desktop_entry.hpp"

#include <cstdio>
#include <exception>

#include "shell/gtk/desktop_app.hpp"

extern "C" __attribute__((visibility("default"))) int velto_run_desktop(int argc, char** argv,
                                                                        int automation) {
  // Nothing may unwind into the loader: it was built without knowing this module's types.
  try {
    return velto::shell::run_desktop(argc, argv,
                                     velto::shell::desktop_options(argc, argv, automation != 0));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velto: the window stopped: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velto: the window stopped on an unknown error\n");
  }
  return 1;
}

// The loader finds the entry by name only: this fails to compile if the signature it expects
// drifts from the one defined here.
[[maybe_unused]] constexpr VeltoRunDesktop kEntryMatchesLoader = &velto_run_desktop;
