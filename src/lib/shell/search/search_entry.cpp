#include <cstdio>
#include <exception>

#include "shell/desktop_entry.hpp"
#include "shell/search/search_provider.hpp"

extern "C" __attribute__((visibility("default"))) int velto_run_search_provider(int, char**, int) {
  // Nothing may unwind into the loader: it was built without knowing this module's types.
  try {
    return velto::shell::run_search_provider();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velto: the search provider stopped: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velto: the search provider stopped on an unknown error\n");
  }
  return 1;
}

[[maybe_unused]] constexpr VeltoRunDesktop kEntryMatchesLoader = &velto_run_search_provider;
