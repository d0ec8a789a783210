#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "mcp/state.hpp"
#include "shell/gtk/desktop_host.hpp"
#include "shell/gtk/file_dialog.hpp"
#include "shell/gtk/folder_drop.hpp"
#include "shell/gtk/opener.hpp"
#include "shell/page_bridge.hpp"
#include "shell/window_check.hpp"
#include "shell/window_size.hpp"

namespace velto::shell {

// The main window: a GTK window filled by one web view showing the embedded interface, and the
// native end of the page's `window.__VELTO__`. Deletes itself when the window is destroyed.
class ShellWindow {
 public:
  ShellWindow(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
              WebKitWebContext* context, bool dark, bool automation);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  void show();
  // The inner size the window opens at, fitted to its monitor.
  PixelSize inner_size() const;
  // Brings the window to the front, as a second start of Velto does.
  void present();
  // Asks the page to open its launch palette; held until the page has loaded.
  void open_palette();
  // Takes part in `check`: runs the page's part of it once the page has loaded, and carries the
  // page's reports to it.
  void run_check(WindowCheck& check);
  // Calls the page's delivery function; `name` and `payload` are JSON texts.
  void deliver(std::string_view kind, std::string_view name, std::string_view payload);
  void set_window_background(const GdkRGBA& colour);
  void set_view_background(const GdkRGBA& colour);

 private:
  void add_page_operations();

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);

  DesktopHost& host_;
  std::shared_ptr<mcp::SharedMcpState> mcp_state_;
  GtkWidget* window_;
  GtkCssProvider* window_css_;
  WebKitWebView* view_;
  FileDialogs file_dialogs_;
  Opener opener_;
  FolderDrop folder_drop_;
  PageOperations page_operations_;
  bool page_loaded_ = false;
  bool palette_requested_ = false;
  WindowCheck* check_ = nullptr;
};

}  // namespace velto::shell
