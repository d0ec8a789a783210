#include "shell/win/desktop_app.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/config_watch.hpp"
#include "config/store.hpp"
#include "host.hpp"
#include "mcp/server.hpp"
#include "shell/agent_ports.hpp"
#include "shell/win/com.hpp"
#include "shell/win/desktop_host.hpp"
#include "shell/win/environment_options.hpp"
#include "shell/win/shell_window.hpp"
#include "shell/win/window_failure.hpp"

namespace velto::shell::win {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRuntimeAddress = "https://developer.microsoft.com/microsoft-edge/webview2/";
constexpr const char* kWithoutWindow = "(`velto --headless` and `velto invoke` work without it)";

// Why no window can open on this machine, or nothing when the runtime is there and new enough.
std::optional<std::string> runtime_problem() {
  LPWSTR version = nullptr;
  const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  if (FAILED(found) || version == nullptr) {
    return std::string(
               "velto: cannot open a window: the Microsoft Edge WebView2 Runtime is not "
               "installed; install it from ") +
           kRuntimeAddress + " " + kWithoutWindow;
  }
  int order = 0;
  const HRESULT compared = CompareBrowserVersions(version, kMinimumRuntimeVersion, &order);
  const std::string installed = take_string(version);
  if (SUCCEEDED(compared) && order < 0) {
    std::string minimum;
    narrow(kMinimumRuntimeVersion, minimum);
    return "velto: cannot open a window: the Microsoft Edge WebView2 Runtime " + installed +
           " is too old, Velto needs " + minimum + " or newer; update it from " + kRuntimeAddress +
           " " + kWithoutWindow;
  }
  return std::nullopt;
}

// The web view's own data (caches, the page's storage): in the local application data folder,
// which does not roam and which the configuration watch does not see. A window under
// automation gets a fresh folder of its own, so its page starts with empty storage.
std::optional<fs::path> user_data_folder(bool automation) {
  if (automation) {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error) /
                            ("velto-webview2-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64()));
    if (error || !fs::create_directories(folder, error)) return std::nullopt;
    return folder;
  }
  PWSTR local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) {
    CoTaskMemFree(local);
    return std::nullopt;
  }
  const fs::path folder = fs::path(local) / std::string(kApplicationIdentifier) / "WebView2";
  CoTaskMemFree(local);
  return folder;
}

// After the loop: the browser process of a test window still holds its data folder; wait a
// little for it to end before removing the folder.
void remove_test_data(const ComPtr<ICoreWebView2Environment>& environment, const fs::path& folder) {
  bool exited = false;
  if (const auto watched =
          environment.as<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5)) {
    EventRegistrationToken token;
    watched->add_BrowserProcessExited(
        make_handler<ICoreWebView2BrowserProcessExitedEventHandler>(
            IID_ICoreWebView2BrowserProcessExitedEventHandler,
            [&exited](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
              exited = true;
              return S_OK;
            })
            .get(),
        &token);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    MSG message;
    while (!exited && std::chrono::steady_clock::now() < give_up) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    }
  }
  std::error_code error;
  fs::remove_all(folder, error);
}

}  // namespace

int run_desktop(bool automation) {
  // Before any window: sizes are logical pixels at every monitor's own scale.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // Groups the taskbar button and its jump list under Velto, as the program class does on Linux.
  SetCurrentProcessExplicitAppUserModelID(L"com.velto.app");

  if (const auto problem = runtime_problem()) {
    report_window_failure(*problem);
    return 1;
  }
  // A single-threaded apartment, which WebView2 requires, with OLE for drag and drop and the
  // clipboard. Every WebView2 call and callback happens on this thread.
  if (FAILED(OleInitialize(nullptr))) {
    report_window_failure("velto: cannot open a window: OLE did not start");
    return 1;
  }
  const auto ports = agent_ports(automation);
  if (!ports) {
    std::fprintf(stderr, "velto: VELTO_TEST_AGENT_PORT must be a port number from 0 to 65535\n");
    return 2;
  }
  const auto data_folder = user_data_folder(automation);
  if (!data_folder) {
    report_window_failure("velto: cannot open a window: no folder for the web view's data");
    return 1;
  }

  auto mcp_state = std::make_shared<mcp::SharedMcpState>();
  auto host = std::make_shared<WinDesktopHost>(automation);
  if (!host->ui_queue().ready()) {
    report_window_failure("velto: cannot open a window: " +
                          hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    return 1;
  }
  // The first paint uses the stored colour mode, so a dark window never flashes white.
  const auto stored = load_config(*host);
  const bool dark = stored && stored.value().appearance.color_mode == "dark";
  ShellWindow* window = ShellWindow::open(*host, mcp_state, dark, automation);
  if (window == nullptr) {
    report_window_failure("velto: cannot open a window: " +
                          hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    return 1;
  }

  // One environment for the process; it arrives on this thread through the message loop.
  int exit_code = 0;
  ComPtr<ICoreWebView2Environment> environment;
  const auto environment_created =
      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [&](HRESULT result, ICoreWebView2Environment* created) -> HRESULT {
            if (FAILED(result) || created == nullptr) {
              report_window_failure(
                  "velto: cannot open a window: the WebView2 environment did "
                  "not start: " +
                  hresult_text(FAILED(result) ? result : E_UNEXPECTED));
              exit_code = 1;
              if (host->has_windows()) DestroyWindow(window->handle());
              return S_OK;
            }
            environment = ComPtr<ICoreWebView2Environment>::share(created);
            if (host->has_windows()) window->attach(environment);
            return S_OK;
          });
  const HRESULT started = CreateCoreWebView2EnvironmentWithOptions(
      nullptr, data_folder->c_str(), make_environment_options().get(), environment_created.get());
  if (FAILED(started)) {
    report_window_failure("velto: cannot open a window: the WebView2 environment did not start: " +
                          hresult_text(started));
    return 1;
  }

  // Started once the window exists, as the application's setup step.
  mcp::start_mcp_server(host, mcp_state, *ports);
  // Hand edits and other programs' saves then reach the page as an agent's change does.
  auto watch = ConfigWatch::start(*host);
  if (!watch) {
    std::fprintf(stderr,
                 "velto: changes of the configuration file made elsewhere will not show: %s\n",
                 watch.error().c_str());
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (message.message == WM_QUIT && message.wParam != 0) exit_code = 1;
  if (automation && environment) remove_test_data(environment, *data_folder);
  // The agent server's detached thread serves until the process ends; leave without running
  // static destructors underneath it.
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace velto::shell::win
