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

// Where the module sits relative to the program: beside it in a build folder, and in its own
// library folder once installed. Both names come from the build.
std::vector<fs::path> module_candidates() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder / VELTO_WINDOW_MODULE_FILE,
          (folder / VELTO_WINDOW_MODULE_INSTALL_DIR / VELTO_WINDOW_MODULE_FILE).lexically_normal()};
}

}  // namespace

int run_desktop_module(int argc, char** argv, bool automation) {
  const auto candidates = module_candidates();
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (!fs::exists(candidate, error)) continue;
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      std::cerr << "velto: cannot open a window: loading " << candidate.string()
                << " failed: " << dlerror() << '\n';
      return 1;
    }
    const auto run = reinterpret_cast<VeltoRunDesktop>(dlsym(module, shell::kRunDesktopSymbol));
    if (run == nullptr) {
      std::cerr << "velto: cannot open a window: " << candidate.string() << " has no "
                << shell::kRunDesktopSymbol << '\n';
      return 1;
    }
    // The module stays loaded until the process ends: the window's threads run its code.
    return run(argc, argv, automation ? 1 : 0);
  }
  std::cerr << "velto: cannot open a window: the window module " << VELTO_WINDOW_MODULE_FILE
            << " is not installed";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::cerr << (i == 0 ? " (looked for " : " and ") << candidates[i].string();
  }
  std::cerr << (candidates.empty() ? "" : ")") << "; `velto --headless` and `velto invoke` work "
            << "without it\n";
  return 1;
}

}  // namespace velto
