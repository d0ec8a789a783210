#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/state.hpp"
#include "shell/gtk/desktop_host.hpp"

namespace velto::shell {

// Answers velto://localhost/<path> from the interface embedded in the program.
void serve_ui_request(WebKitURISchemeRequest* request, gpointer unused);

// The main window: a GTK window filled by one web view showing the embedded interface, and the
// native end of the page's `window.__VELTO__`.
class ShellWindow {
 public:
  ShellWindow(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
              WebKitWebContext* context, bool dark, bool automation);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  void show();
  // Calls the page's delivery function; `name` and `payload` are JSON texts.
  void deliver(std::string_view kind, std::string_view name, std::string_view payload);
  void set_window_background(const GdkRGBA& colour);
  void set_view_background(const GdkRGBA& colour);

 private:
  class Reply;
  struct Reveal;

  void handle_message(const std::string& text, std::shared_ptr<Reply> reply);
  void invoke(const nlohmann::json& message, std::shared_ptr<Reply> reply);
  void show_file_dialog(bool save, const nlohmann::json& options, std::shared_ptr<Reply> reply);
  void open_url(const std::string& url, std::shared_ptr<Reply> reply);
  void reveal(const std::string& path, std::shared_ptr<Reply> reply);
  static void reveal_parent_folder(Reveal* reveal);
  bool answer_from_test_stub(std::string_view operation, const std::string& argument,
                             std::shared_ptr<Reply> reply);

  // Signal handlers.
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time,
                                 gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time,
                               gpointer self);

  void send_drop_event(const nlohmann::json& event);
  void cancel_pending_leave();

  DesktopHost& host_;
  std::shared_ptr<mcp::SharedMcpState> mcp_state_;
  bool automation_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkCssProvider* window_css_ = nullptr;

  // A drag from outside: the paths seen so far, whether the page has been told it entered, and
  // the pending "leave" (GTK sends leave right before a drop as well).
  std::vector<std::string> drag_paths_;
  bool drag_inside_ = false;
  guint pending_leave_ = 0;
};

}  // namespace velto::shell
