#include "shell/win/desktop_app.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_watch.hpp"
#include "config/store.hpp"
#include "host.hpp"
#include "mcp/server.hpp"
#include "shell/agent_ports.hpp"
#include "shell/win/com.hpp"
#include "shell/win/desktop_host.hpp"
#include "shell/win/environment_options.hpp"
#include "shell/win/shell_window.hpp"
#include "shell/win/single_instance.hpp"
#include "shell/win/view_environment.hpp"
#include "shell/win/window_failure.hpp"
#include "shell/window_check.hpp"
#include "support/paths.hpp"

namespace velto::shell::win {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRuntimeAddress = "https://developer.microsoft.com/microsoft-edge/webview2/";
constexpr const char* kWithoutWindow = "(`velto --headless` and `velto invoke` work without it)";

// The installed WebView2 runtime's version, or why no window can open on this machine: none is
// installed, or it is too old.
Result<std::string> runtime_version() {
  LPWSTR version = nullptr;
  const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  if (FAILED(found) || version == nullptr) {
    return fail(
        std::string("the Microsoft Edge WebView2 Runtime is not installed; install it from ") +
        kRuntimeAddress + " " + kWithoutWindow);
  }
  int order = 0;
  const HRESULT compared = CompareBrowserVersions(version, kMinimumRuntimeVersion, &order);
  const std::string installed = take_string(version);
  if (SUCCEEDED(compared) && order < 0) {
    std::string minimum;
    narrow(kMinimumRuntimeVersion, minimum);
    return fail("the Microsoft Edge WebView2 Runtime " + installed + " is too old, Velto needs " +
                minimum + " or newer; update it from " + kRuntimeAddress + " " + kWithoutWindow);
  }
  return installed;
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

// The Windows tests cannot start WebView2 under Wine. With VELTO_TEST_WITHOUT_WEB_VIEW naming a
// file, a plain start makes its window without the web view (nor the agent server or the file
// watch), and the file gets one line for each thing the window is asked: "opened", then
// "raised" or "palette" for each later start handed to it. Automation and the check ignore it.
const char* test_log_without_view(const DesktopOptions& options) {
  return options.single_instance() ? std::getenv("VELTO_TEST_WITHOUT_WEB_VIEW") : nullptr;
}

void append_test_log(const char* log, const char* line) {
  if (log != nullptr)
    std::ofstream(path_from_utf8(log), std::ios::app | std::ios::binary) << line << '\n';
}

// The check's outcome is the process's: it ends as soon as the check does, wherever that is,
// and a check that has not ended in time fails at the step it waits for.
std::unique_ptr<WindowCheck> start_check() {
  static WindowCheck* timed = nullptr;
  auto check = std::make_unique<WindowCheck>(std::cout, std::cerr, [](int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
  });
  timed = check.get();
  SetTimer(nullptr, 0, static_cast<UINT>(std::chrono::milliseconds(kWindowCheckTimeLimit).count()),
           [](HWND, UINT, UINT_PTR, DWORD) {
             timed->fail("no answer within " + std::to_string(kWindowCheckTimeLimit.count()) +
                         " seconds");
           });
  return check;
}

}  // namespace

int run_desktop(const DesktopOptions& options) {
  // Before any window: sizes are logical pixels at every monitor's own scale.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // Groups the taskbar button and its jump list under Velto, as the program class does on Linux.
  SetCurrentProcessExplicitAppUserModelID(L"com.velto.app");

  // One window per session: a later start hands its request to the Velto that runs, even one
  // still starting, and ends.
  std::unique_ptr<SingleInstance> instance;
  if (options.single_instance()) {
    auto claim = SingleInstance::claim(options.palette ? InstanceRequest::OpenPalette
                                                       : InstanceRequest::Raise);
    if (claim.outcome == SingleInstance::Outcome::HandedOver) return 0;
    instance = std::move(claim.instance);
  }
  const char* test_log = test_log_without_view(options);
  const std::unique_ptr<WindowCheck> check = options.check ? start_check() : nullptr;

  if (test_log == nullptr) {
    const auto runtime = runtime_version();
    if (!runtime) {
      if (check) check->fail(runtime.error());
      report_window_failure("velto: cannot open a window: " + runtime.error());
      return 1;
    }
    if (check) check->pass("engine", "Microsoft Edge WebView2 Runtime " + runtime.value());
  }
  // A single-threaded apartment, which WebView2 requires, with OLE for drag and drop and the
  // clipboard. Every WebView2 call and callback happens on this thread.
  if (FAILED(OleInitialize(nullptr))) {
    if (check) check->fail("OLE did not start");
    report_window_failure("velto: cannot open a window: OLE did not start");
    return 1;
  }
  const auto ports = agent_ports(options.automation);
  if (!ports) {
    std::fprintf(stderr, "velto: VELTO_TEST_AGENT_PORT must be a port number from 0 to 65535\n");
    return 2;
  }
  const auto data_folder = user_data_folder(options.automation);
  if (!data_folder) {
    if (check) check->fail("no folder for the web view's data");
    report_window_failure("velto: cannot open a window: no folder for the web view's data");
    return 1;
  }

  auto mcp_state = std::make_shared<mcp::SharedMcpState>();
  auto host = std::make_shared<WinDesktopHost>(options.automation);
  if (!host->ui_queue().ready()) {
    const std::string reason = hresult_text(HRESULT_FROM_WIN32(GetLastError()));
    if (check) check->fail(reason);
    report_window_failure("velto: cannot open a window: " + reason);
    return 1;
  }
  // The first paint uses the stored colour mode, so a dark window never flashes white.
  const auto stored = load_config(*host);
  ShellWindow::Options window_options;
  window_options.dark = stored && stored.value().appearance.color_mode == "dark";
  window_options.automation = options.automation;
  window_options.hidden = options.check;
  ViewEnvironment environment(*data_folder);
  ShellWindow* window = ShellWindow::open(*host, mcp_state, environment, window_options);
  if (window == nullptr) {
    const std::string reason = hresult_text(HRESULT_FROM_WIN32(GetLastError()));
    if (check) check->fail(reason);
    report_window_failure("velto: cannot open a window: " + reason);
    return 1;
  }
  if (check) {
    const PixelSize inner = window->inner_size();
    check->pass("window", "made hidden, titled Velto, inner size " + std::to_string(inner.width) +
                              " x " + std::to_string(inner.height));
    window->run_check(*check);
  }
  if (instance) {
    instance->listen([&host, test_log](InstanceRequest request) {
      ShellWindow* running = host->window();
      if (running == nullptr) return;
      running->present();
      if (request == InstanceRequest::OpenPalette) running->open_palette();
      append_test_log(test_log, request == InstanceRequest::OpenPalette ? "palette" : "raised");
    });
  }
  if (options.palette) window->open_palette();

  // Kept until the process ends.
  std::unique_ptr<ConfigWatch> watch;
  if (test_log != nullptr) {
    append_test_log(test_log, "opened");
  } else {
    window->start_view();
    // Started once the window exists, as the application's setup step. The check's server takes
    // any free port: agents keep reaching the Velto that runs.
    mcp::start_mcp_server(host, mcp_state, options.check ? std::vector<std::uint16_t>{0} : *ports);
    // Hand edits and other programs' saves then reach the page as an agent's change does; the
    // check reads nothing the watch would bring.
    if (!options.check) {
      auto started = ConfigWatch::start(*host);
      if (started) {
        watch = std::move(started.value());
      } else {
        std::fprintf(stderr,
                     "velto: changes of the configuration file made elsewhere will not show: %s\n",
                     started.error().c_str());
      }
    }
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const int exit_code = message.message == WM_QUIT && message.wParam != 0 ? 1 : 0;
  if (options.automation && environment.latest()) {
    remove_test_data(environment.latest(), *data_folder);
  }
  // The agent server's detached thread serves until the process ends; leave without running
  // static destructors underneath it.
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace velto::shell::win
