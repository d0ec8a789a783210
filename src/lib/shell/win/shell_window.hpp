#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/state.hpp"
#include "shell/page_bridge.hpp"
#include "shell/win/com.hpp"
#include "shell/win/desktop_host.hpp"
#include "shell/win/opener.hpp"

namespace velto::shell::win {

// The main window: a Win32 window filled by one WebView2 control showing the embedded
// interface, and the native end of the page's `window.__VELTO__`. Everything here runs on the
// UI thread. Deletes itself when the window is destroyed.
class ShellWindow {
 public:
  // Makes and shows the window; the web view follows once `attach` has the environment.
  static ShellWindow* open(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                           bool dark, bool automation);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  HWND handle() const { return window_; }
  // Creates the web view in the window, with the colour and bridge in place before the page.
  void attach(ComPtr<ICoreWebView2Environment> environment);
  // Posts a JSON message (a reply, an event, a drop) to the page's bridge.
  void post_to_page(const std::string& message_json);

 private:
  ShellWindow(WinDesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state, bool dark,
              bool automation);
  ~ShellWindow();

  struct PendingDialog {
    bool save;
    nlohmann::json options;
    std::shared_ptr<PageReply> reply;
  };

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
  void resize_view();
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  void configure_view();
  void add_page_operations();
  void on_page_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_drop(ICoreWebView2WebMessageReceivedEventArgs* args, const nlohmann::json& message);
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  std::shared_ptr<PageReply> reply_to(const nlohmann::json& id);
  void set_view_background(COLORREF colour, BYTE alpha);

  WinDesktopHost& host_;
  std::shared_ptr<mcp::SharedMcpState> mcp_state_;
  bool automation_;
  HWND window_ = nullptr;
  COLORREF window_colour_;
  COLORREF first_view_colour_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  // Counts the documents the view has started; a reply is only posted to the one it belongs
  // to.
  std::uint64_t document_ = 0;
  // The web view did not start or its browser process ended.
  bool failed_ = false;
  // Cleared when the window goes: replies that outlive it find nothing to answer through.
  std::shared_ptr<ShellWindow*> alive_;
  std::deque<PendingDialog> dialogs_;
  Opener opener_;
  PageOperations page_operations_;
};

}  // namespace velto::shell::win
