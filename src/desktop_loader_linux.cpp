#include "desktop_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "shell/desktop_entry.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// Where a module sits relative to the program: beside it in a build folder, and in its own
// library folder once installed. Both names come from the build.
std::vector<fs::path> module_candidates(const char* file) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder / file, (folder / VELTO_WINDOW_MODULE_INSTALL_DIR / file).lexically_normal()};
}

// Loads the module `file` (the `kind` of module it is) and runs its entry `symbol`; `failure`
// starts every message.
int run_module(const char* kind, const char* file, const char* symbol, const char* failure,
               int argc, char** argv, int flag) {
  const auto candidates = module_candidates(file);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (!fs::exists(candidate, error)) continue;
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      std::cerr << "velto: " << failure << ": loading " << candidate.string()
                << " failed: " << dlerror() << '\n';
      return 1;
    }
    const auto run = reinterpret_cast<VeltoRunDesktop>(dlsym(module, symbol));
    if (run == nullptr) {
      std::cerr << "velto: " << failure << ": " << candidate.string() << " has no " << symbol
                << '\n';
      return 1;
    }
    // The module stays loaded until the process ends: the window's threads run its code.
    return run(argc, argv, flag);
  }
  std::cerr << "velto: " << failure << ": the " << kind << " " << file << " is not installed";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::cerr << (i == 0 ? " (looked for " : " and ") << candidates[i].string();
  }
  std::cerr << (candidates.empty() ? "" : ")") << "; `velto --headless` and `velto invoke` work "
            << "without it\n";
  return 1;
}

}  // namespace

int run_desktop_module(int argc, char** argv, bool automation) {
  return run_module("window module", VELTO_WINDOW_MODULE_FILE, shell::kRunDesktopSymbol,
                    "cannot open a window", argc, argv, automation ? 1 : 0);
}

int run_search_provider_module(int argc, char** argv) {
  return run_module("search module", VELTO_SEARCH_MODULE_FILE, shell::kRunSearchProviderSymbol,
                    "cannot serve the desktop's search", argc, argv, 0);
}

}  // namespace velto
