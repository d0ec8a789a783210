#include "desktop_loader.hpp"

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/desktop_entry.hpp"
#include "shell/win/window_failure.hpp"
#include "support/os_error.hpp"
#include "support/paths.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

fs::path program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::string last_error_text() {
  return os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

int run_desktop_module(int argc, char** argv, bool automation) {
  // The module sits beside the program. Its own libraries (WebView2Loader.dll) are looked for
  // beside it and in the system folder, never in the current folder.
  const fs::path module_path = program_folder() / VELTO_WINDOW_MODULE_FILE;
  std::error_code error;
  if (!fs::exists(module_path, error)) {
    shell::win::report_window_failure(
        "velto: cannot open a window: the window module " VELTO_WINDOW_MODULE_FILE
        " is not installed (looked for " +
        path_to_utf8(module_path) + "); `velto --headless` and `velto invoke` work without it");
    return 1;
  }
  HMODULE module = LoadLibraryExW(module_path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    shell::win::report_window_failure("velto: cannot open a window: loading " +
                                      path_to_utf8(module_path) + " failed: " + last_error_text());
    return 1;
  }
  // GetProcAddress answers a generic function pointer; the entry's own type is known by name.
  const auto run = reinterpret_cast<VeltoRunDesktop>(
      reinterpret_cast<void*>(GetProcAddress(module, shell::kRunDesktopSymbol)));
  if (run == nullptr) {
    shell::win::report_window_failure("velto: cannot open a window: " + path_to_utf8(module_path) +
                                      " has no " + shell::kRunDesktopSymbol);
    return 1;
  }
  // Started from Explorer, the console program brought a console window of its own along; the
  // window does not need it. A console shared with a shell stays, and so does the console of the
  // window check, which prints its steps there.
  bool check = false;
  for (int i = 1; i < argc; ++i)
    check = check || std::string_view(argv[i]) == "--check-window";
  DWORD processes[2];
  if (!check && GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) == 1) {
    FreeConsole();
  }
  // The module stays loaded until the process ends: the window's threads run its code.
  return run(argc, argv, automation ? 1 : 0);
}

}  // namespace velto
