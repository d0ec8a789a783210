#include "shell/win/shell_window.hpp"

#include <dwmapi.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdio>
#include <exception>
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

constexpr int kWidth = 1400;
constexpr int kHeight = 860;
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 580;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
// The colours the page gives the window on Windows (ui/appearance/windowBackground.ts), so the
// first paint matches what the page paints next.
constexpr COLORREF kLightBackground = RGB(239, 244, 249);
constexpr COLORREF kDarkBackground = RGB(30, 33, 36);
constexpr const wchar_t* kWindowClass = L"VeltoWindow";
// The icon compiled into the program (packaging/windows/velto.rc).
constexpr WORD kProgramIcon = 1;
// A dialog waits in `dialogs_`: WebView2 allows no nested message loop inside its callbacks.
constexpr UINT kShowDialog = WM_APP + 2;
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

int scaled(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// The outer size of a window whose inner size is the given logical size at this DPI.
SIZE outer_size(int width, int height, UINT dpi) {
  RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
  AdjustWindowRectExForDpi(&rect, kWindowStyle, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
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
                         bool dark, bool automation)
    : host_(host),
      mcp_state_(std::move(mcp_state)),
      automation_(automation),
      window_colour_(dark ? kDarkBackground : kLightBackground),
      first_view_colour_(window_colour_),
      alive_(std::make_shared<ShellWindow*>(this)),
      opener_(automation) {
  add_page_operations();
}

ShellWindow::~ShellWindow() {
  *alive_ = nullptr;
}

ShellWindow* ShellWindow::open(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                               bool dark, bool automation) {
  register_window_class();
  auto* self = new ShellWindow(host, std::move(mcp_state), dark, automation);
  // The title stays empty, as on Linux: the page's document is titled "Velto".
  HWND window = CreateWindowExW(0, kWindowClass, L"", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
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
  // The system places the window; its size is logical pixels at the monitor it lands on.
  const SIZE size = outer_size(kWidth, kHeight, GetDpiForWindow(window));
  SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  follow_system_title_bar(window);
  ShowWindow(window, SW_SHOWDEFAULT);
  UpdateWindow(window);
  return self;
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
    report_window_failure("velto: cannot open a window: the web view did not start: " +
                          hresult_text(FAILED(result) ? result : E_UNEXPECTED));
    failed_ = true;
    DestroyWindow(window_);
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
  view_->Navigate(widen(kUiOrigin).c_str());
  return S_OK;
}

void ShellWindow::configure_view() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put()))) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDevToolsEnabled(automation_ ? TRUE : FALSE);
    // F5, Ctrl+R and the browser's other keys would reload or leave the interface.
    if (const auto keys = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
      keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
  }
  view_->AddScriptToExecuteOnDocumentCreated(widen(kWebView2BridgeScript).c_str(), nullptr);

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
            }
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
            ShellWindow* self = *alive;
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (self == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
              self->view_->Reload();
            } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
              std::fprintf(stderr,
                           "velto: the window's web view stopped: its browser process "
                           "ended\n");
              self->failed_ = true;
              DestroyWindow(self->window_);
            }
            return S_OK;
          })
          .get(),
      &token);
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
      dialogs_.push_back(
          {save, message.value("options", nlohmann::json::object()), std::move(reply)});
      PostMessageW(window_, kShowDialog, 0, 0);
    };
  };
  page_operations_.add("openDialog", file_dialog(false));
  page_operations_.add("saveDialog", file_dialog(true));
  page_operations_.add("openUrl", [this](const nlohmann::json& message, Reply reply) {
    opener_.open_url(string_member(message, "url"), *reply);
  });
  page_operations_.add("reveal", [this](const nlohmann::json& message, Reply reply) {
    opener_.reveal(string_member(message, "path"), *reply);
  });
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
      const SIZE minimum = outer_size(kMinimumWidth, kMinimumHeight, GetDpiForWindow(window_));
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {minimum.cx, minimum.cy};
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
    case kShowDialog:
      // One dialog per message: each request posted its own.
      if (!dialogs_.empty()) {
        PendingDialog dialog = std::move(dialogs_.front());
        dialogs_.pop_front();
        show_file_dialog(window_, dialog.save, dialog.options, automation_, *dialog.reply);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(window_);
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
