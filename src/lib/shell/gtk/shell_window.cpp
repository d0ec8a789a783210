#include "shell/gtk/shell_window.hpp"

#include <libsoup/soup.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "assets/ui_assets.hpp"
#include "commands/command_table.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "launch/openable_address.hpp"
#include "shell/gtk/page_bridge_script.hpp"
#include "support/os_error.hpp"
#include "support/utf8.hpp"

namespace velto::shell {
namespace {

constexpr int kWidth = 1400;
constexpr int kHeight = 860;
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 580;
constexpr GdkRGBA kLightBackground{247 / 255.0, 249 / 255.0, 252 / 255.0, 1};
constexpr GdkRGBA kDarkBackground{23 / 255.0, 23 / 255.0, 23 / 255.0, 1};

std::string quoted(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

void respond(WebKitURISchemeRequest* request, guint status, const char* reason,
             std::string_view content_type, std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string type(content_type);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The content-type call alone leaves the header empty for fetch(); state it as a header too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

bool read_colour(const nlohmann::json& channels, GdkRGBA& colour) {
  if (!channels.is_array() || channels.size() != 4) return false;
  double parts[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!channels[i].is_number()) return false;
    parts[i] = channels[i].get<double>() / 255.0;
  }
  colour = GdkRGBA{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

// Drags that start inside the page (a selected text, an image) are the page's own business,
// not files dropped onto the window.
bool from_outside(GdkDragContext* drag) {
  return gtk_drag_get_source_widget(drag) == nullptr;
}

std::string string_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

void serve_ui_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with("velto://localhost/") && uri != "velto://localhost") {
    respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view path = raw_path ? raw_path : "/";
  while (path.starts_with('/'))
    path.remove_prefix(1);
  const assets::EmbeddedAsset* asset = assets::find_ui_asset(path);
  if (asset == nullptr) {
    // The page's own routes fall back to index.html, but a script or style sheet that is not
    // there must fail as such, not arrive as HTML.
    if (path.starts_with("assets/")) {
      respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
      return;
    }
    asset = &assets::ui_asset_for_request(path);
  }
  auto bytes = assets::decompress_asset(*asset);
  if (!bytes) {
    respond(request, 500, "Internal Server Error", "text/plain; charset=utf-8", bytes.error());
    return;
  }
  respond(request, 200, "OK", assets::content_type_for(asset->path), std::move(bytes.value()));
}

// One pending answer to the page. Answered at most once; dropping it unanswered tells the
// page so instead of leaving its promise hanging.
class ShellWindow::Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~Reply() {
    if (!answered_) error("窗口没有回答这个请求");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void json(const std::string& text) {
    if (std::exchange(answered_, true)) return;
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }
  void error(const std::string& message) {
    if (std::exchange(answered_, true)) return;
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
  }
  void result(const CommandResult& result) {
    if (result) {
      json(result.value().text);
    } else {
      error(result.error());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

ShellWindow::ShellWindow(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                         WebKitWebContext* context, bool dark, bool automation)
    : host_(host), mcp_state_(std::move(mcp_state)), automation_(automation) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "");
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  GdkGeometry limits{};
  limits.min_width = kMinimumWidth;
  limits.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  window_css_ = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(window_css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge =
      webkit_user_script_new(kPageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(content, "script-message-with-reply-received::velto",
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velto", nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content,
                                       "is-controlled-by-automation", automation, nullptr));
  g_object_unref(content);
  const GdkRGBA& background = dark ? kDarkBackground : kLightBackground;
  set_window_background(background);
  set_view_background(background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  if (automation_) {
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  host_.add_window(this);
  webkit_web_view_load_uri(view_, "velto://localhost/");
}

ShellWindow::~ShellWindow() {
  host_.remove_window(this);
  cancel_pending_leave();
  // GTK tears the view down after this object is gone; nothing may call back into it.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_unref(window_css_);
}

void ShellWindow::show() {
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void ShellWindow::deliver(std::string_view kind, std::string_view name, std::string_view payload) {
  std::string script = "window.__VELTO_DELIVER__ && window.__VELTO_DELIVER__(";
  script += quoted(kind);
  script += ',';
  script += name;
  script += ',';
  script += payload;
  script += ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ShellWindow::set_window_background(const GdkRGBA& colour) {
  gchar* rgba = gdk_rgba_to_string(&colour);
  const std::string css = std::string("window { background-color: ") + rgba + "; }";
  g_free(rgba);
  gtk_css_provider_load_from_data(window_css_, css.c_str(), static_cast<gssize>(css.size()),
                                  nullptr);
}

void ShellWindow::set_view_background(const GdkRGBA& colour) {
  webkit_web_view_set_background_color(view_, &colour);
}

gboolean ShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  auto pending = std::make_shared<Reply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->error("窗口消息格式不正确");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  const std::string message(text);
  g_free(text);
  // Nothing may unwind into WebKit's C frames; the page hears of the failure instead.
  try {
    static_cast<ShellWindow*>(self)->handle_message(message, pending);
  } catch (const std::exception& error) {
    pending->error(std::string("窗口无法处理这个请求: ") + error.what());
  }
  return TRUE;
}

void ShellWindow::handle_message(const std::string& text, std::shared_ptr<Reply> reply) {
  const auto parsed = json::parse_value(text);
  if (!parsed || !parsed.value().is_object()) {
    reply->error("窗口消息格式不正确");
    return;
  }
  const nlohmann::json& message = parsed.value();
  const std::string operation = string_member(message, "op");
  if (operation == "invoke") {
    invoke(message, std::move(reply));
  } else if (operation == "version") {
    reply->json(quoted(VELTO_VERSION));
  } else if (operation == "windowBackground" || operation == "webviewBackground") {
    GdkRGBA colour;
    if (!read_colour(message.value("color", nlohmann::json()), colour)) {
      reply->error("颜色必须是 0 到 255 的四个数字");
      return;
    }
    if (operation == "windowBackground") {
      set_window_background(colour);
    } else {
      set_view_background(colour);
    }
    reply->json("null");
  } else if (operation == "openDialog" || operation == "saveDialog") {
    show_file_dialog(operation == "saveDialog", message.value("options", nlohmann::json::object()),
                     std::move(reply));
  } else if (operation == "openUrl") {
    open_url(string_member(message, "url"), std::move(reply));
  } else if (operation == "reveal") {
    reveal(string_member(message, "path"), std::move(reply));
  } else {
    reply->error("未知的窗口操作: " + operation);
  }
}

void ShellWindow::invoke(const nlohmann::json& message, std::shared_ptr<Reply> reply) {
  const std::string name = string_member(message, "command");
  const nlohmann::json arguments = message.value("args", nlohmann::json::object());
  const CommandTable& table = CommandTable::standard();
  const Command* command = table.find(name);
  if (command == nullptr || !command->runs_on_worker) {
    CommandContext context{host_, *mcp_state_};
    host_.set_serving(this);
    reply->result(table.call(context, name, arguments));
    host_.set_serving(nullptr);
    return;
  }

  // Blocking work runs on a worker thread; the answer is given back on the main loop.
  struct Job {
    DesktopHost* host;
    std::shared_ptr<mcp::SharedMcpState> mcp_state;
    std::string name;
    nlohmann::json arguments;
    std::shared_ptr<Reply> reply;
    CommandResult result = fail("");
  };
  auto* job = new Job{&host_, mcp_state_, name, arguments, std::move(reply)};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        std::unique_ptr<Job> done(static_cast<Job*>(data));
        done->reply->result(done->result);
      },
      job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
    auto* work = static_cast<Job*>(data);
    CommandContext context{*work->host, *work->mcp_state};
    work->result = CommandTable::standard().call(context, work->name, work->arguments);
    g_task_return_boolean(running, TRUE);
  });
  g_object_unref(task);
}

bool ShellWindow::answer_from_test_stub(std::string_view operation, const std::string& argument,
                                        std::shared_ptr<Reply> reply) {
  // Only a window under automation answers from the environment; a normal run never does.
  if (!automation_) return false;
  if (operation == "openDialog" || operation == "saveDialog") {
    const char* answer = std::getenv("VELTO_TEST_DIALOG_ANSWER");
    if (answer == nullptr) return false;
    reply->json(*answer ? quoted(answer) : "null");
    return true;
  }
  const char* log = std::getenv("VELTO_TEST_OPENER_LOG");
  if (log == nullptr) return false;
  std::ofstream(log, std::ios::app) << operation << ' ' << argument << '\n';
  reply->json("null");
  return true;
}

void ShellWindow::show_file_dialog(bool save, const nlohmann::json& options,
                                   std::shared_ptr<Reply> reply) {
  if (answer_from_test_stub(save ? "saveDialog" : "openDialog", "", reply)) return;
  const auto directory_option = options.find("directory");
  const bool directory = directory_option != options.end() && *directory_option == true;
  const std::string title = string_member(options, "title");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), GTK_WINDOW(window_), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const auto filters = options.find("filters");
  if (!directory && filters != options.end() && filters->is_array()) {
    for (const auto& filter : *filters) {
      if (!filter.is_object()) continue;
      GtkFileFilter* file_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(file_filter, string_member(filter, "name").c_str());
      bool any = false;
      for (const auto& extension : filter.value("extensions", nlohmann::json::array())) {
        if (!extension.is_string()) continue;
        const std::string lower = extension.get<std::string>();
        gchar* upper = g_utf8_strup(lower.c_str(), -1);
        gtk_file_filter_add_pattern(file_filter, ("*." + lower).c_str());
        gtk_file_filter_add_pattern(file_filter, (std::string("*.") + upper).c_str());
        g_free(upper);
        any = true;
      }
      if (!any) gtk_file_filter_add_pattern(file_filter, "*");
      gtk_file_chooser_add_filter(chooser, file_filter);
    }
  }
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string name = string_member(options, "defaultName");
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pending = new std::shared_ptr<Reply>(std::move(reply));
  g_signal_connect(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* shown, gint response, gpointer data) {
        std::unique_ptr<std::shared_ptr<Reply>> answer(static_cast<std::shared_ptr<Reply>*>(data));
        std::string result = "null";
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown))) {
            const bool readable = is_valid_utf8(path);
            if (readable) result = quoted(path);
            g_free(path);
            if (!readable) {
              (*answer)->error("所选路径的名称不是有效的 UTF-8 文本");
              g_object_unref(shown);
              return;
            }
          }
        }
        (*answer)->json(result);
        g_object_unref(shown);
      }),
      pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void ShellWindow::open_url(const std::string& url, std::shared_ptr<Reply> reply) {
  // Refused before anything else sees it, the automation stand-in included, so the window tests
  // see exactly what a real run would hand to the system.
  if (const Status openable = launch::check_openable_address(url); !openable) {
    reply->error(openable.error());
    return;
  }
  if (answer_from_test_stub("openUrl", url, reply)) return;
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(window_), url.c_str(), GDK_CURRENT_TIME, &error)) {
    reply->error(std::string("无法打开链接: ") + error->message);
    g_error_free(error);
    return;
  }
  reply->json("null");
}

// A reveal in flight: the file and the page's pending answer.
struct ShellWindow::Reveal {
  GtkWindow* window;
  GFile* file;
  std::shared_ptr<Reply> reply;
  ~Reveal() { g_object_unref(file); }
};

// Where no file manager offers the selection service, showing the containing folder is the
// next best thing.
void ShellWindow::reveal_parent_folder(Reveal* reveal) {
  std::unique_ptr<Reveal> done(reveal);
  GFile* parent = g_file_get_parent(reveal->file);
  gchar* uri = g_file_get_uri(parent ? parent : reveal->file);
  GError* error = nullptr;
  if (gtk_show_uri_on_window(reveal->window, uri, GDK_CURRENT_TIME, &error)) {
    reveal->reply->json("null");
  } else {
    reveal->reply->error(std::string("无法在文件管理器中显示: ") + error->message);
    g_error_free(error);
  }
  g_free(uri);
  if (parent) g_object_unref(parent);
}

void ShellWindow::reveal(const std::string& path, std::shared_ptr<Reply> reply) {
  if (answer_from_test_stub("revealItemInDir", path, reply)) return;
  GFile* file = g_file_new_for_path(path.c_str());
  if (path.empty() || !g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    reply->error("无法在文件管理器中显示: " + os_error_text(ENOENT));
    return;
  }
  auto* job = new Reveal{GTK_WINDOW(window_), file, std::move(reply)};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    reveal_parent_folder(job);
    return;
  }
  gchar* uri = g_file_get_uri(file);
  const gchar* uris[] = {uri, nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reveal = static_cast<Reveal*>(data);
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (answer == nullptr) {
          g_error_free(error);
          reveal_parent_folder(reveal);
          return;
        }
        g_variant_unref(answer);
        reveal->reply->json("null");
        delete reveal;
      },
      job);
  g_free(uri);
  g_object_unref(bus);
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window shows Velto and nothing else: a file dropped outside a drop zone, or a link,
  // must not replace the interface.
  if (uri == nullptr || !g_str_has_prefix(uri, "velto://localhost/")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

gboolean ShellWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer) {
  // The browser's own menu (back, reload, inspect) has no place in the interface; text fields
  // keep theirs for copy and paste.
  return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
}

void ShellWindow::on_view_close(WebKitWebView*, gpointer self) {
  gtk_widget_destroy(static_cast<ShellWindow*>(self)->window_);
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  delete static_cast<ShellWindow*>(self);
  gtk_main_quit();
}

WebKitWebView* ShellWindow::on_automation_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<ShellWindow*>(self)->view_;
}

void ShellWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Velto");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
}

void ShellWindow::cancel_pending_leave() {
  if (pending_leave_ == 0) return;
  g_source_remove(pending_leave_);
  pending_leave_ = 0;
}

void ShellWindow::send_drop_event(const nlohmann::json& event) {
  deliver("drop", "null", json::write_compact(event));
}

gboolean ShellWindow::on_drag_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint,
                                     gpointer data) {
  if (!from_outside(drag)) return FALSE;
  auto* self = static_cast<ShellWindow*>(data);
  self->cancel_pending_leave();
  const nlohmann::json position = {{"x", x}, {"y", y}};
  if (!self->drag_inside_) {
    self->drag_inside_ = true;
    self->send_drop_event(
        {{"type", "enter"}, {"paths", self->drag_paths_}, {"position", position}});
  } else {
    self->send_drop_event({{"type", "over"}, {"position", position}});
  }
  return FALSE;
}

void ShellWindow::on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint,
                                        GtkSelectionData* selection, guint, guint, gpointer data) {
  if (!from_outside(drag)) return;
  auto* self = static_cast<ShellWindow*>(data);
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return;
  self->drag_paths_.clear();
  for (gchar** uri = uris; *uri; ++uri) {
    // The page holds paths as text; a name that is not UTF-8 could not reach it intact.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      if (is_valid_utf8(path)) self->drag_paths_.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
}

void ShellWindow::on_drag_leave(GtkWidget*, GdkDragContext* drag, guint, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (!from_outside(drag) || !self->drag_inside_ || self->pending_leave_ != 0) return;
  // GTK reports a leave right before a drop too; only a leave that no drop follows counts.
  self->pending_leave_ = g_timeout_add(
      50,
      [](gpointer inner) -> gboolean {
        auto* window = static_cast<ShellWindow*>(inner);
        window->pending_leave_ = 0;
        window->drag_inside_ = false;
        window->drag_paths_.clear();
        window->send_drop_event({{"type", "leave"}});
        return G_SOURCE_REMOVE;
      },
      self);
}

gboolean ShellWindow::on_drag_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint,
                                   gpointer data) {
  if (!from_outside(drag)) return FALSE;
  auto* self = static_cast<ShellWindow*>(data);
  self->cancel_pending_leave();
  self->send_drop_event(
      {{"type", "drop"}, {"paths", self->drag_paths_}, {"position", {{"x", x}, {"y", y}}}});
  self->drag_inside_ = false;
  self->drag_paths_.clear();
  return FALSE;
}

}  // namespace velto::shell
