#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/state.hpp"
#include "shell/page_bridge.hpp"
#include "shell/win/com.hpp"
#include "shell/win/desktop_host.hpp"
#include "shell/win/opener.hpp"
#include "shell/win/view_environment.hpp"
#include "shell/window_check.hpp"
#include "shell/window_size.hpp"

namespace velto::shell::win {

// The main window: a Win32 window filled by one WebView2 control showing the embedded
// interface, and the native end of the page's `window.__VELTO__`. Everything here runs on the
// UI thread. Deletes itself when the window is destroyed.
//
// WebView2 runs no nested message loop inside its callbacks: modal UI (file dialogs, message
// boxes) waits in a queue and is shown from the window's own messages, one at a time, and the
// window is not destroyed while one is open.
class ShellWindow {
 public:
  struct Options {
    // The stored colour mode, for the first paint.
    bool dark = false;
    bool automation = false;
    // Never shown (the window check).
    bool hidden = false;
  };

  // Makes the window, sized for the monitor it lands on, and shows it unless hidden; the web
  // view follows with `start_view`.
  static ShellWindow* open(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                           ViewEnvironment& environment, const Options& options);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  HWND handle() const { return window_; }
  // The inner size in the monitor's pixels.
  PixelSize inner_size() const;
  // Starts the web view: its environment, then the controller, the page's bridge, and once
  // WebView2 has registered the bridge, the page.
  void start_view();
  // Brings the window to the front, as a second start of Velto does.
  void present();
  // Asks the page to open its launch palette; held until the page has loaded.
  void open_palette();
  // Takes part in `check`: runs the page's part of it once the page has loaded, carries the
  // page's reports to it, and fails it instead of telling the user when the view fails.
  void run_check(WindowCheck& check);
  // Closes the window, or, while a modal dialog of it is open, once that is closed.
  void close();
  // Posts a JSON message (a reply, an event, a drop) to the page's bridge.
  void post_to_page(const std::string& message_json);

 private:
  ShellWindow(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
              ViewEnvironment& environment, const Options& options);
  ~ShellWindow();

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
  WindowSizes sizes_on_monitor() const;
  void fit_to_monitor();
  void resize_view();
  void attach(ComPtr<ICoreWebView2Environment> environment);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  void configure_view();
  void install_bridge();
  void on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void on_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args);
  void add_page_operations();
  void on_page_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_drop(ICoreWebView2WebMessageReceivedEventArgs* args, const nlohmann::json& message);
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  std::shared_ptr<PageReply> reply_to(const nlohmann::json& id);
  void set_view_background(COLORREF colour, BYTE alpha);
  // The window cannot show Velto: tells the user (or the check) why, then closes.
  void fail_to_start(std::string reason);
  // Asks whether to start the stopped or unresponsive page again.
  void ask_to_restart(bool browser_ended);
  // Closes the view and starts a new one in a new environment.
  void restart_view();
  void show_modal(std::function<void()> show);
  void show_next_modal();

  WinDesktopHost& host_;
  std::shared_ptr<mcp::SharedMcpState> mcp_state_;
  ViewEnvironment& environments_;
  Options options_;
  HWND window_ = nullptr;
  COLORREF window_colour_;
  COLORREF first_view_colour_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  // Counts the documents the view has started; a reply is only posted to the one it belongs
  // to.
  std::uint64_t document_ = 0;
  bool page_loaded_ = false;
  bool palette_requested_ = false;
  // The web view did not start or its browser process ended; the process then exits with 1.
  bool failed_ = false;
  bool restart_asked_ = false;
  // Modal UI waiting to be shown, whether one is open, and a close that waits for it.
  std::deque<std::function<void()>> modals_;
  bool modal_open_ = false;
  bool close_pending_ = false;
  WindowCheck* check_ = nullptr;
  // Cleared when the window goes: replies that outlive it find nothing to answer through.
  std::shared_ptr<ShellWindow*> alive_;
  Opener opener_;
  PageOperations page_operations_;
};

}  // namespace velto::shell::win
