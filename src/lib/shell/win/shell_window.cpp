#include "shell/win/shell_window.hpp"

#include <dwmapi.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "commands/command_table.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "shell/page_bridge_scripts.hpp"
#include "shell/ui_request.hpp"
#include "shell/win/file_dialog.hpp"
#include "shell/win/window_failure.hpp"

namespace velto::shell::win {
namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
// Named for Alt+Tab, the task bar and screen readers.
constexpr const wchar_t* kTitle = L"Velto";
// The colours the page gives the window on Windows (ui/appearance/windowBackground.ts), so the
// first paint matches what the page paints next.
constexpr COLORREF kLightBackground = RGB(239, 244, 249);
constexpr COLORREF kDarkBackground = RGB(30, 33, 36);
constexpr const wchar_t* kWindowClass = L"VeltoWindow";
// The icon compiled into the program (packaging/windows/velto.rc).
constexpr WORD kProgramIcon = 1;
// The next modal dialog of `modals_`: WebView2 allows no nested message loop inside its
// callbacks.
constexpr UINT kShowModal = WM_APP + 2;
// DWMWA_USE_IMMERSIVE_DARK_MODE, which mingw-w64's dwmapi.h does not name yet.
constexpr DWORD kUseDarkTitleBar = 20;

bool system_apps_are_dark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS read = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0;
}

void follow_system_title_bar(HWND window) {
  const BOOL dark = system_apps_are_dark() ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseDarkTitleBar, &dark, sizeof dark);
}

// What the title bar and the borders add to the inner size at this DPI.
PixelSize frame_at(UINT dpi) {
  RECT rect{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&rect, kWindowStyle, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

PixelSize outer(PixelSize inner, PixelSize frame) {
  return {inner.width + frame.width, inner.height + frame.height};
}

std::wstring wide_message(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  LPWSTR message = nullptr;
  std::wstring text;
  if (SUCCEEDED(args->get_Message(&message)) && message != nullptr) text = message;
  CoTaskMemFree(message);
  return text;
}

void register_window_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon),
                                    IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  // No brush: WM_ERASEBKGND paints the current colour.
  window_class.lpfnWndProc = DefWindowProcW;
  RegisterClassExW(&window_class);
}

// The page's four channels, 0 to 255 each, as Windows colour and alpha.
bool read_colour(const nlohmann::json& channels, COLORREF& colour, BYTE& alpha) {
  if (!channels.is_array() || channels.size() != 4) return false;
  BYTE parts[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!channels[i].is_number()) return false;
    const double value = channels[i].get<double>();
    if (!(value >= 0 && value <= 255)) return false;
    parts[i] = static_cast<BYTE>(std::lround(value));
  }
  colour = RGB(parts[0], parts[1], parts[2]);
  alpha = parts[3];
  return true;
}

COREWEBVIEW2_COLOR view_colour(COLORREF colour, BYTE alpha) {
  // WebView2 refuses translucent colours; the page only ever sends opaque or clear ones.
  return {static_cast<BYTE>(alpha == 0 ? 0 : 255), GetRValue(colour), GetGValue(colour),
          GetBValue(colour)};
}

// Runs a command of the table for the page. Most answer at once; those that block run on a
// thread of their own (two font listings may run at once) and answer on the UI thread.
void run_page_command(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                      const nlohmann::json& message, std::shared_ptr<PageReply> reply) {
  std::string name = string_member(message, "command");
  nlohmann::json arguments = message.value("args", nlohmann::json::object());
  const CommandTable& table = CommandTable::standard();
  const Command* command = table.find(name);
  if (command == nullptr || !command->runs_on_worker) {
    CommandContext context{host, *mcp_state};
    reply->answer(table.call(context, name, arguments));
    return;
  }
  std::thread([&host, mcp_state = std::move(mcp_state), name = std::move(name),
               arguments = std::move(arguments), reply = std::move(reply)]() mutable {
    CommandResult result = fail("");
    // An exception must not end the window from a thread nobody catches on.
    try {
      CommandContext context{host, *mcp_state};
      result = CommandTable::standard().call(context, name, arguments);
    } catch (const std::exception& error) {
      result = fail(std::string(kUnhandledPageRequest) + error.what());
    }
    // The reply is answered, and released, on the UI thread only.
    host.ui_queue().post(
        [reply = std::move(reply), result = std::move(result)] { reply->answer(result); });
  }).detach();
}

}  // namespace

ShellWindow::ShellWindow(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                         ViewEnvironment& environment, const Options& options)
    : host_(host),
      mcp_state_(std::move(mcp_state)),
      environments_(environment),
      options_(options),
      window_colour_(options.dark ? kDarkBackground : kLightBackground),
      first_view_colour_(window_colour_),
      alive_(std::make_shared<ShellWindow*>(this)),
      opener_(host.ui_queue(), options.automation) {
  add_page_operations();
}

ShellWindow::~ShellWindow() {
  *alive_ = nullptr;
}

ShellWindow* ShellWindow::open(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                               ViewEnvironment& environment, const Options& options) {
  register_window_class();
  auto* self = new ShellWindow(host, std::move(mcp_state), environment, options);
  HWND window = CreateWindowExW(0, kWindowClass, kTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    delete self;
    return nullptr;
  }
  self->window_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_procedure));
  host.add_window(self);
  self->fit_to_monitor();
  follow_system_title_bar(window);
  if (!options.hidden) {
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
  }
  return self;
}

PixelSize ShellWindow::inner_size() const {
  RECT client;
  GetClientRect(window_, &client);
  return {client.right - client.left, client.bottom - client.top};
}

WindowSizes ShellWindow::sizes_on_monitor() const {
  const UINT dpi = GetDpiForWindow(window_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  return fit_to_work_area({work.right - work.left, work.bottom - work.top}, dpi, frame_at(dpi));
}

// The system chose the window's place and monitor; its size is logical pixels at that
// monitor's scale, as much of them as the work area has room for, and where the window would
// reach past the work area it moves back in.
void ShellWindow::fit_to_monitor() {
  RECT placed;
  GetWindowRect(window_, &placed);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const PixelSize size = outer(sizes_on_monitor().inner, frame_at(GetDpiForWindow(window_)));
  const PixelRect rect = place_in_work_area({work.left, work.top, work.right, work.bottom},
                                            placed.left, placed.top, size);
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.width(), rect.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShellWindow::start_view() {
  const HRESULT started =
      environments_.create([alive = alive_](HRESULT result, ICoreWebView2Environment* environment) {
        ShellWindow* self = *alive;
        if (self == nullptr) return;
        if (FAILED(result)) {
          self->fail_to_start("the WebView2 environment did not start: " + hresult_text(result));
          return;
        }
        self->attach(ComPtr<ICoreWebView2Environment>::share(environment));
      });
  if (FAILED(started)) {
    fail_to_start("the WebView2 environment did not start: " + hresult_text(started));
  }
}

void ShellWindow::attach(ComPtr<ICoreWebView2Environment> environment) {
  environment_ = std::move(environment);
  auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [alive = alive_](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        if (*alive == nullptr) {
          if (controller != nullptr) controller->Close();
          return S_OK;
        }
        return (*alive)->on_controller(result, controller);
      });
  // The view's first colour is set before it paints anything where the runtime allows it.
  const auto with_options =
      environment_.as<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  ComPtr<ICoreWebView2ControllerOptions> options;
  if (with_options && SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put()))) {
    if (const auto colour_options =
            options.as<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3)) {
      colour_options->put_DefaultBackgroundColor(view_colour(first_view_colour_, 255));
    }
    if (SUCCEEDED(with_options->CreateCoreWebView2ControllerWithOptions(window_, options.get(),
                                                                        created.get()))) {
      return;
    }
  }
  const HRESULT started = environment_->CreateCoreWebView2Controller(window_, created.get());
  if (FAILED(started)) on_controller(started, nullptr);
}

HRESULT ShellWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    fail_to_start("the web view did not start: " +
                  hresult_text(FAILED(result) ? result : E_UNEXPECTED));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
  controller_->get_CoreWebView2(view_.put());
  if (const auto coloured =
          controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    coloured->put_DefaultBackgroundColor(view_colour(first_view_colour_, 255));
  }
  configure_view();
  resize_view();
  if (GetForegroundWindow() == window_) {
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  install_bridge();
  return S_OK;
}

// The bridge script is registered asynchronously, and only documents created after its
// registration completed run it: the page is navigated to from the completion, so its first
// document has window.__VELTO__ before any of its own scripts run.
void ShellWindow::install_bridge() {
  const auto installed =
      make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
          [alive = alive_, view = view_](HRESULT result, LPCWSTR) -> HRESULT {
            ShellWindow* self = *alive;
            // A view started over since has registered its own.
            if (self == nullptr || self->view_.get() != view.get()) return S_OK;
            if (FAILED(result)) {
              self->fail_to_start("the page's bridge was not installed: " + hresult_text(result));
              return S_OK;
            }
            self->view_->Navigate(widen(kUiOrigin).c_str());
            return S_OK;
          });
  const HRESULT added = view_->AddScriptToExecuteOnDocumentCreated(
      widen(kWebView2BridgeScript).c_str(), installed.get());
  if (FAILED(added)) fail_to_start("the page's bridge was not installed: " + hresult_text(added));
}

void ShellWindow::configure_view() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put()))) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDevToolsEnabled(options_.automation ? TRUE : FALSE);
    // F5, Ctrl+R and the browser's other keys would reload or leave the interface.
    if (const auto keys = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
      keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
    // The page's confirm() is Velto's own question, shown as Velto's (on_script_dialog), not
    // as the browser's dialog titled with the page's address.
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    // The interface's fields are names, paths and commands, not web forms: the browser offers
    // no past entries and keeps no passwords.
    if (const auto forms = settings.as<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
      forms->put_IsPasswordAutosaveEnabled(FALSE);
      forms->put_IsGeneralAutofillEnabled(FALSE);
    }
    // A pinch would zoom the board as a picture, past what the layout is made for.
    if (const auto pinch = settings.as<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
      pinch->put_IsPinchZoomEnabled(FALSE);
    }
  }

  EventRegistrationToken token;
  const std::wstring filter = widen(kUiScheme) + L"://*";
  view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view_->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            if (*alive != nullptr) (*alive)->serve(args);
            return S_OK;
          })
          .get(),
      &token);

  // The window shows Velto and nothing else: a link, or a file dropped where the page does not
  // take it, must not replace the interface. A document that starts here is a new page, which
  // no earlier reply may reach.
  view_->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            if (!take_string(uri).starts_with(kUiOrigin)) {
              args->put_Cancel(TRUE);
            } else if (*alive != nullptr) {
              ++(*alive)->document_;
              (*alive)->page_loaded_ = false;
            }
            return S_OK;
          })
          .get(),
      &token);
  view_->add_NavigationCompleted(
      make_handler<ICoreWebView2NavigationCompletedEventHandler>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            if (*alive != nullptr) (*alive)->on_navigation_completed(args);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_ScriptDialogOpening(
      make_handler<ICoreWebView2ScriptDialogOpeningEventHandler>(
          IID_ICoreWebView2ScriptDialogOpeningEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            if (*alive != nullptr) (*alive)->on_script_dialog(args);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_FrameNavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            if (!take_string(uri).starts_with(kUiOrigin)) args->put_Cancel(TRUE);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_NewWindowRequested(
      make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            args->put_Handled(TRUE);
            return S_OK;
          })
          .get(),
      &token);
  view_->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            if (*alive != nullptr) (*alive)->on_page_message(args);
            return S_OK;
          })
          .get(),
      &token);
  // The browser's own menu (back, reload, inspect) has no place in the interface; text fields
  // keep theirs for copy and paste.
  if (const auto menus = view_.as<ICoreWebView2_11>(IID_ICoreWebView2_11)) {
    menus->add_ContextMenuRequested(
        make_handler<ICoreWebView2ContextMenuRequestedEventHandler>(
            IID_ICoreWebView2ContextMenuRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
              ComPtr<ICoreWebView2ContextMenuTarget> target;
              BOOL editable = FALSE;
              if (SUCCEEDED(args->get_ContextMenuTarget(target.put())) && target) {
                target->get_IsEditable(&editable);
              }
              if (!editable) args->put_Handled(TRUE);
              return S_OK;
            })
            .get(),
        &token);
  }
  view_->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [alive = alive_](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            if (*alive != nullptr) (*alive)->on_process_failed(args);
            return S_OK;
          })
          .get(),
      &token);
}

void ShellWindow::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  if (!success) {
    if (check_ != nullptr) {
      COREWEBVIEW2_WEB_ERROR_STATUS status{};
      args->get_WebErrorStatus(&status);
      check_->fail("the page did not load (web error status " +
                   std::to_string(static_cast<int>(status)) + ")");
    }
    return;
  }
  page_loaded_ = true;
  if (check_ != nullptr) {
    // The page's part reports through the bridge's own channel, as a request nobody awaits.
    const std::string script =
        std::string("(") + kWindowCheckScript +
        ")((report) => window.chrome.webview.postMessage(JSON.stringify({ id: \"window-check\", "
        "op: \"" +
        std::string(kWindowCheckOperation) + "\", ...report })));";
    view_->ExecuteScript(
        widen(script).c_str(),
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
            IID_ICoreWebView2ExecuteScriptCompletedHandler,
            [alive = alive_](HRESULT result, LPCWSTR) {
              if (FAILED(result) && *alive != nullptr && (*alive)->check_ != nullptr) {
                (*alive)->check_->fail("the check did not run in the page: " +
                                       hresult_text(result));
              }
              return S_OK;
            })
            .get());
  }
  if (std::exchange(palette_requested_, false)) open_palette();
}

// What the documentation asks of each failure: a page whose process ended is loaded again; a
// view whose browser process ended is gone and must be made again, and a page that stopped
// responding may come back: both are the user's choice, asked outside this callback.
void ShellWindow::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      view_->Reload();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      failed_ = true;
      if (check_ != nullptr) {
        check_->fail("the WebView2 browser process ended");
      } else {
        ask_to_restart(true);
      }
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      if (check_ != nullptr) {
        check_->fail("the page stopped responding");
      } else {
        ask_to_restart(false);
      }
      break;
    default:
      // The other processes (GPU, utilities, frames Velto does not have) come back by
      // themselves.
      break;
  }
}

void ShellWindow::ask_to_restart(bool browser_ended) {
  // The event comes again every few seconds while the page does not respond: one question at
  // a time.
  if (std::exchange(restart_asked_, true)) return;
  show_modal([this, browser_ended] {
    const wchar_t* question =
        browser_ended
            ? L"Velto's page has stopped: the Microsoft Edge WebView2 browser process ended.\n\n"
              L"Start the page again?"
            : L"Velto's page is not responding.\n\nStart the page again? Choose No to keep "
              L"waiting.";
    const int answer =
        MessageBoxW(window_, question, kTitle, MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
    restart_asked_ = false;
    if (close_pending_) return;
    if (answer == IDYES) {
      restart_view();
    } else if (browser_ended) {
      // Nothing is left to show.
      close_pending_ = true;
    }
  });
}

void ShellWindow::restart_view() {
  if (controller_) controller_->Close();
  controller_.reset();
  view_.reset();
  ++document_;
  page_loaded_ = false;
  failed_ = false;
  start_view();
}

// confirm() and alert() as Velto's own message boxes, shown once the callback has returned; the
// page waits on the deferral meanwhile. prompt() has no text field here and answers as
// cancelled, as the interface never asks one.
void ShellWindow::on_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put()))) return;
  show_modal(
      [this, args = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args), deferral] {
        COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
        args->get_Kind(&kind);
        const std::wstring text = wide_message(args.get());
        switch (kind) {
          case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
            MessageBoxW(window_, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
            break;
          case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
            if (MessageBoxW(window_, text.c_str(), kTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
              args->Accept();
            }
            break;
          case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
            // The interface keeps nothing unsaved in the page.
            args->Accept();
            break;
          default:
            break;
        }
        deferral->Complete();
      });
}

// The operations behind `window.__VELTO__`, by their "op"; the same replies as on Linux.
void ShellWindow::add_page_operations() {
  using Reply = std::shared_ptr<PageReply>;
  page_operations_.add("invoke", [this](const nlohmann::json& message, Reply reply) {
    run_page_command(host_, mcp_state_, message, std::move(reply));
  });
  page_operations_.add("version", [](const nlohmann::json&, Reply reply) {
    reply->answer_json(quoted(VELTO_VERSION));
  });
  const auto background = [](auto set) {
    return [set](const nlohmann::json& message, Reply reply) {
      COLORREF colour;
      BYTE alpha;
      if (!read_colour(message.value("color", nlohmann::json()), colour, alpha)) {
        reply->answer_error("颜色必须是 0 到 255 的四个数字");
        return;
      }
      set(colour, alpha);
      reply->answer_json("null");
    };
  };
  page_operations_.add("windowBackground", background([this](COLORREF colour, BYTE) {
                         window_colour_ = colour;
                         InvalidateRect(window_, nullptr, TRUE);
                       }));
  page_operations_.add("webviewBackground", background([this](COLORREF colour, BYTE alpha) {
                         set_view_background(colour, alpha);
                       }));
  const auto file_dialog = [this](bool save) {
    return [this, save](const nlohmann::json& message, Reply reply) {
      show_modal([this, save, options = message.value("options", nlohmann::json::object()),
                  reply = std::move(reply)] {
        show_file_dialog(window_, save, options, options_.automation, *reply);
      });
    };
  };
  page_operations_.add("openDialog", file_dialog(false));
  page_operations_.add("saveDialog", file_dialog(true));
  page_operations_.add("openUrl", [this](const nlohmann::json& message, Reply reply) {
    opener_.open_url(string_member(message, "url"), std::move(reply));
  });
  page_operations_.add("reveal", [this](const nlohmann::json& message, Reply reply) {
    opener_.reveal(string_member(message, "path"), std::move(reply));
  });
}

void ShellWindow::run_check(WindowCheck& check) {
  check_ = &check;
  page_operations_.add(std::string(kWindowCheckOperation),
                       [this](const nlohmann::json& message, std::shared_ptr<PageReply> reply) {
                         reply->answer_json("null");
                         if (check_->page_report(message) == WindowCheck::Next::SendEvent) {
                           host_.emit(kWindowCheckEvent, nullptr);
                         }
                       });
}

void ShellWindow::present() {
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

void ShellWindow::open_palette() {
  // A message posted before the page's bridge listens is lost; the bridge keeps this one
  // until the interface listens for it.
  if (!page_loaded_) {
    palette_requested_ = true;
    return;
  }
  post_to_page(R"({"kind":"event","name":"velto-open-palette","payload":null})");
}

void ShellWindow::fail_to_start(std::string reason) {
  failed_ = true;
  if (check_ != nullptr) {
    check_->fail(reason);
    return;
  }
  show_modal([this, reason = std::move(reason)] {
    report_window_failure("velto: cannot open a window: " + reason);
    close_pending_ = true;
  });
}

void ShellWindow::show_modal(std::function<void()> show) {
  modals_.push_back(std::move(show));
  PostMessageW(window_, kShowModal, 0, 0);
}

void ShellWindow::close() {
  if (modal_open_) {
    close_pending_ = true;
    return;
  }
  DestroyWindow(window_);
}

void ShellWindow::on_page_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the interface's own document may run commands.
  LPWSTR source = nullptr;
  if (FAILED(args->get_Source(&source)) || !take_string(source).starts_with(kUiOrigin)) return;
  LPWSTR text = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&text))) return;
  const std::string message = take_string(text);
  const auto parsed = json::parse_value(message);
  if (!parsed || !parsed.value().is_object()) return;
  const nlohmann::json& request = parsed.value();
  const auto id = request.find("id");
  if (id == request.end()) {
    if (string_member(request, "op") == "drop") on_drop(args, request);
    // Anything else without an id has nobody waiting for it.
    return;
  }
  page_operations_.dispatch(message, reply_to(*id));
}

void ShellWindow::on_drop(ICoreWebView2WebMessageReceivedEventArgs* args,
                          const nlohmann::json& message) {
  nlohmann::json paths = nlohmann::json::array();
  const auto with_objects = ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::share(args)
                                .as<ICoreWebView2WebMessageReceivedEventArgs2>(
                                    IID_ICoreWebView2WebMessageReceivedEventArgs2);
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (with_objects && SUCCEEDED(with_objects->get_AdditionalObjects(objects.put())) && objects) {
    objects->get_Count(&count);
  }
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<IUnknown> object;
    if (FAILED(objects->GetValueAtIndex(index, object.put()))) continue;
    const auto file = object.as<ICoreWebView2File>(IID_ICoreWebView2File);
    LPWSTR path = nullptr;
    if (!file || FAILED(file->get_Path(&path)) || path == nullptr) continue;
    // The page holds paths as text; a name that has no UTF-8 form could not reach it intact.
    std::string utf8;
    if (narrow(path, utf8)) paths.push_back(std::move(utf8));
    CoTaskMemFree(path);
  }
  nlohmann::json position = message.value("position", nlohmann::json::object());
  if (!position.is_object() || !position.value("x", nlohmann::json()).is_number() ||
      !position.value("y", nlohmann::json()).is_number()) {
    position = {{"x", 0}, {"y", 0}};
  }
  const nlohmann::json payload = {{"type", "drop"},
                                  {"paths", paths},
                                  {"position", {{"x", position["x"]}, {"y", position["y"]}}}};
  post_to_page(R"({"kind":"drop","name":null,"payload":)" + json::write_compact(payload) + "}");
}

std::shared_ptr<PageReply> ShellWindow::reply_to(const nlohmann::json& id) {
  return std::make_shared<PageReply>([alive = alive_, id = json::write_compact(id),
                                      document = document_](const CommandResult& answer) {
    ShellWindow* self = *alive;
    // A reply for a document that is gone has nobody to settle.
    if (self == nullptr || self->document_ != document) return;
    std::string message = R"({"id":)" + id;
    if (answer) {
      message += R"(,"result":)";
      message += answer.value().text;
    } else {
      message += R"(,"error":)";
      json::append_quoted(message, answer.error());
    }
    message += '}';
    self->post_to_page(message);
  });
}

void ShellWindow::post_to_page(const std::string& message_json) {
  if (view_) view_->PostWebMessageAsJson(widen(message_json).c_str());
}

void ShellWindow::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&uri))) return;
  const UiResponse answer = answer_ui_request(take_string(uri));
  ComPtr<IStream> body;
  *body.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                  static_cast<UINT>(answer.body.size()));
  const std::wstring headers =
      L"Content-Type: " + widen(answer.content_type) + L"\r\nCache-Control: no-cache";
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (body && SUCCEEDED(environment_->CreateWebResourceResponse(body.get(), answer.status,
                                                                widen(answer.reason).c_str(),
                                                                headers.c_str(), response.put()))) {
    args->put_Response(response.get());
  }
}

void ShellWindow::set_view_background(COLORREF colour, BYTE alpha) {
  if (const auto coloured =
          controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    coloured->put_DefaultBackgroundColor(view_colour(colour, alpha));
  } else {
    first_view_colour_ = colour;
  }
}

void ShellWindow::resize_view() {
  if (!controller_) return;
  RECT bounds;
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

void ShellWindow::show_next_modal() {
  // One at a time: a dialog's own message loop brings the next request here while it is open.
  if (modal_open_ || modals_.empty()) return;
  const std::function<void()> show = std::move(modals_.front());
  modals_.pop_front();
  modal_open_ = true;
  show();
  modal_open_ = false;
  if (close_pending_) {
    DestroyWindow(window_);
    return;
  }
  if (!modals_.empty()) PostMessageW(window_, kShowModal, 0, 0);
}

LRESULT CALLBACK ShellWindow::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete self;
    return DefWindowProcW(window, message, w, l);
  }
  return self->handle_message(message, w, l);
}

LRESULT ShellWindow::handle_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      if (controller_) {
        controller_->put_IsVisible(w == SIZE_MINIMIZED ? FALSE : TRUE);
        if (w != SIZE_MINIMIZED) resize_view();
      }
      return 0;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE && controller_) {
        controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      }
      break;
    case WM_GETMINMAXINFO: {
      // The minimum shrinks on a monitor without room for it, so the edges stay in reach.
      const PixelSize minimum =
          outer(sizes_on_monitor().minimum_inner, frame_at(GetDpiForWindow(window_)));
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {minimum.width, minimum.height};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(window_, &area);
      HBRUSH brush = CreateSolidBrush(window_colour_);
      FillRect(reinterpret_cast<HDC>(w), &area, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_SETTINGCHANGE:
      if (l != 0 &&
          std::wstring_view(reinterpret_cast<const wchar_t*>(l)) == L"ImmersiveColorSet") {
        follow_system_title_bar(window_);
      }
      break;
    case kShowModal:
      // The window may be gone once the dialog is: nothing of it is touched after this.
      show_next_modal();
      return 0;
    case WM_CLOSE:
      close();
      return 0;
    case WM_DESTROY:
      if (controller_) controller_->Close();
      *alive_ = nullptr;
      host_.remove_window(this);
      // The process's exit code tells whether the window ended because its web view failed.
      if (!host_.has_windows()) PostQuitMessage(failed_ ? 1 : 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

}  // namespace velto::shell::win
