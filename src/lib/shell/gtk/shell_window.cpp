/*
 * Builds the GTK window that holds the page's WebKit view and carries traffic both ways between
 * them. A message from the page reaches on_script_message, is dispatched by its "op" to one of the
 * page operations, and is answered through the PageReply made for it; events for the page go
 * through deliver, which runs a script in the view. The load state decides when the palette event
 * and the window check may reach the page. The object must be made with new: the "destroy" signal
 * of the GTK window deletes it and then ends the main loop.
 */
#include "shell/gtk/shell_window.hpp"

#include <string>

#include "json/writer.hpp"
#include "shell/gtk/page_commands.hpp"
#include "shell/gtk/ui_scheme.hpp"
#include "shell/page_bridge_scripts.hpp"
#include "shell/window_size.hpp"

namespace velto::shell {
namespace {

// GdkRGBA channels run from 0 to 1, hence the division: 247 / 255.0 is about 0.969. The
// constructor gives the same colour to the window and the view.
constexpr GdkRGBA kLightBackground{247 / 255.0, 249 / 255.0, 252 / 255.0, 1};
constexpr GdkRGBA kDarkBackground{23 / 255.0, 23 / 255.0, 23 / 255.0, 1};
// The check script in on_load_changed spells this name out as messageHandlers.velto, so the two
// must change together.
constexpr const char* kMessageChannel = "velto";
constexpr std::string_view kOpenPaletteEvent = "velto-open-palette";

// The sizes on the primary monitor, where window managers place a new window unless told
// otherwise. GDK gives the work area in logical pixels; the window manager adds its frame and
// keeps the frame on the screen.
WindowSizes fitted_sizes() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display need not have a primary monitor, in which case GDK returns null and the first
  // monitor stands in for it.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  // With no monitor there is no work area to fit into, so the standard sizes are used as they are.
  if (monitor == nullptr) return {kWindowInnerSize, kWindowMinimumInnerSize};
  GdkRectangle work_area;
  gdk_monitor_get_workarea(monitor, &work_area);
  return fit_to_work_area({work_area.width, work_area.height}, kLogicalDpi, {0, 0});
}

GtkWidget* new_main_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Named for Alt+Tab, the task bar and screen readers.
  gtk_window_set_title(GTK_WINDOW(window), "Velto");
  const WindowSizes sizes = fitted_sizes();
  gtk_window_set_default_size(GTK_WINDOW(window), sizes.inner.width, sizes.inner.height);
  GdkGeometry limits{};
  limits.min_width = sizes.minimum_inner.width;
  limits.min_height = sizes.minimum_inner.height;
  // GTK reads only the fields named by the flag, so the zeroes left in the rest of the struct do
  // not act as limits.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  return window;
}

// The view, with the page bridge installed before any page script runs.
WebKitWebView* new_view(WebKitWebContext* context, bool automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge =
      webkit_user_script_new(kWebKitBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  // The "with reply" form makes postMessage return a promise in the page, which the reply settles.
  // The plain form would leave the page without an answer.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel,
                                                                         nullptr);
  // These three properties can be set only while the view is constructed, so they are passed to
  // g_object_new instead of being set afterwards.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", automation, nullptr));
  g_object_unref(content);
  return view;
}

// Answers through WebKit's reply to one message; a string value is made in the JavaScript
// context the message came from.
PageReply::Send send_through(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The answer may come long after the signal handler has returned, from a dialog or a worker, so
  // a reference is taken here. The shared pointers let the returned function be copied; the last
  // copy releases the reply and the context.
  const std::shared_ptr<WebKitScriptMessageReply> held_reply(webkit_script_message_reply_ref(reply),
                                                             webkit_script_message_reply_unref);
  const std::shared_ptr<JSCContext> held_context(JSC_CONTEXT(g_object_ref(context)),
                                                 g_object_unref);
  return [held_reply, held_context](const CommandResult& answer) {
    if (!answer) {
      webkit_script_message_reply_return_error_message(held_reply.get(), answer.error().c_str());
      return;
    }
    // The answer is JSON text and crosses as a JavaScript string; the page's side of the bridge
    // parses it.
    JSCValue* value = jsc_value_new_string(held_context.get(), answer.value().text.c_str());
    webkit_script_message_reply_return_value(held_reply.get(), value);
    g_object_unref(value);
  };
}

// Reads [red, green, blue, alpha], alpha on the same 255 scale: [51, 0, 0, 255] becomes 0.2, 0, 0,
// 1, an opaque dark red. `colour` is written only after all four channels have proved to be
// numbers, so a false return leaves it untouched.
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

// An automation session asking for a view is given the window's existing one, passed as the
// signal's data, rather than a new one.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace

// Members initialise in the order the class declares them, so window_ and view_ must be declared
// before the dialogs, the opener and the folder drop that are built from them.
ShellWindow::ShellWindow(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                         WebKitWebContext* context, bool dark, bool automation)
    : host_(host),
      mcp_state_(std::move(mcp_state)),
      window_(new_main_window()),
      window_css_(gtk_css_provider_new()),
      view_(new_view(context, automation)),
      file_dialogs_(GTK_WINDOW(window_), automation),
      opener_(GTK_WINDOW(window_), automation),
      folder_drop_(GTK_WIDGET(view_), [this](const nlohmann::json& event) {
        // The bridge ignores the name for "drop" and calls its drop handlers directly, so "null"
        // merely fills the argument's place.
        deliver("drop", "null", json::write_compact(event));
      }) {
  // Attached to this window's own style context, not to the screen. The provider stays in place,
  // and set_window_background reloads its contents.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(window_css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  const GdkRGBA& background = dark ? kDarkBackground : kLightBackground;
  set_window_background(background);
  set_view_background(background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  add_page_operations();
  // The part after "::" is the signal detail, which limits the handler to messages from this
  // channel.
  const std::string message_signal =
      std::string("script-message-with-reply-received::") + kMessageChannel;
  g_signal_connect(webkit_web_view_get_user_content_manager(view_), message_signal.c_str(),
                   G_CALLBACK(on_script_message), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  if (automation) {
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  host_.add_window(this);
  // Loading comes last, when the operations and signal handlers are in place, so the first policy
  // decision and the page's first message already find them.
  webkit_web_view_load_uri(view_, "velto://localhost/");
}

// Runs inside the window's "destroy" signal, before GTK takes its children apart, so view_ can
// still be used to reach the content manager and the context.
ShellWindow::~ShellWindow() {
  host_.remove_window(this);
  // GTK tears the view down after this object is gone; nothing may call back into it.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
  // This matches handlers by their data pointer. Those of folder_drop_ carry that object's own
  // pointer, so its destructor removes them.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_unref(window_css_);
}

// The operations behind `window.__VELTO__` (page_bridge_script.hpp), by their "op".
void ShellWindow::add_page_operations() {
  using Reply = std::shared_ptr<PageReply>;
  page_operations_.add("invoke", [this](const nlohmann::json& message, Reply reply) {
    run_page_command(host_, mcp_state_, *this, message, std::move(reply));
  });
  page_operations_.add("version", [](const nlohmann::json&, Reply reply) {
    // Replies must be JSON text, so the bare version string is quoted first.
    reply->answer_json(quoted(VELTO_VERSION));
  });
  // Makes a handler for either background: it reads the colour, then passes it to `set`. A missing
  // "color" becomes a JSON null, which read_colour rejects, so the page gets the error and the
  // background stays as it was.
  const auto background = [](auto set) {
    return [set](const nlohmann::json& message, Reply reply) {
      GdkRGBA colour;
      if (!read_colour(message.value("color", nlohmann::json()), colour)) {
        reply->answer_error("颜色必须是 0 到 255 的四个数字");
        return;
      }
      set(colour);
      reply->answer_json("null");
    };
  };
  page_operations_.add("windowBackground", background([this](const GdkRGBA& colour) {
                         set_window_background(colour);
                       }));
  page_operations_.add("webviewBackground",
                       background([this](const GdkRGBA& colour) { set_view_background(colour); }));
  // The open and save operations differ only in the flag captured here. Missing options become an
  // empty object.
  const auto file_dialog = [this](bool save) {
    return [this, save](const nlohmann::json& message, Reply reply) {
      file_dialogs_.show(save, message.value("options", nlohmann::json::object()),
                         std::move(reply));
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

void ShellWindow::show() {
  gtk_widget_show_all(window_);
  // Keyboard input goes to the page at once, without a click into it first.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

PixelSize ShellWindow::inner_size() const {
  // This is the default size set in new_main_window, so it is known before the window is shown and
  // does not follow later resizing.
  PixelSize size;
  gtk_window_get_default_size(GTK_WINDOW(window_), &size.width, &size.height);
  return size;
}

void ShellWindow::present() {
  gtk_window_present(GTK_WINDOW(window_));
}

void ShellWindow::open_palette() {
  // Before the page has loaded, a script would run in the document being replaced. The page's
  // bridge then keeps the event until the interface listens for it.
  if (!page_loaded_) {
    // A flag, not a count: several requests before the page has loaded lead to a single event.
    palette_requested_ = true;
    return;
  }
  deliver("event", quoted(kOpenPaletteEvent), "null");
}

void ShellWindow::run_check(WindowCheck& check) {
  // Only the pointer is kept, so the check must outlive the page's reports. Set it before the load
  // finishes, since on_load_changed starts the page's part at that moment.
  check_ = &check;
  page_operations_.add(std::string(kWindowCheckOperation),
                       [this](const nlohmann::json& message, std::shared_ptr<PageReply> reply) {
                         // The report is acknowledged first, so the page's promise does not wait
                         // for what the check decides next.
                         reply->answer_json("null");
                         if (check_->page_report(message) == WindowCheck::Next::SendEvent) {
                           host_.emit(kWindowCheckEvent, nullptr);
                         }
                       });
}

// `kind` is quoted here, but `name` and `payload` are pasted in as script source, so callers must
// pass JSON text. The palette event ends up as the call ("event","velto-open-palette",null). The
// leading && makes the script do nothing in a document without the bridge.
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
  // Loading replaces the provider's earlier rules, so repeated changes do not pile up. For the
  // dark background the rule reads "window { background-color: rgb(23,23,23); }".
  gtk_css_provider_load_from_data(window_css_, css.c_str(), static_cast<gssize>(css.size()),
                                  nullptr);
}

void ShellWindow::set_view_background(const GdkRGBA& colour) {
  webkit_web_view_set_background_color(view_, &colour);
}

gboolean ShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  // The reply is wrapped before the message is examined, so a message that is not a string is
  // answered with an error too. Returning TRUE tells WebKit that the message is handled, even if
  // the answer follows later.
  auto pending = std::make_shared<PageReply>(send_through(reply, jsc_value_get_context(value)));
  if (!jsc_value_is_string(value)) {
    pending->answer_error(std::string(kMalformedPageMessage));
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  const std::string message(text);
  g_free(text);
  static_cast<ShellWindow*>(self)->page_operations_.dispatch(message, std::move(pending));
  return TRUE;
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer) {
  // TRUE means the decision was made here, FALSE leaves it to WebKit. Requests for a new window
  // are dropped whatever their address.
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
  // This emits "destroy", whose handler deletes the ShellWindow, so `self` must not be used after
  // this call.
  gtk_widget_destroy(static_cast<ShellWindow*>(self)->window_);
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // A reload clears the flag again, so a palette request made during it waits for the new
  // document.
  if (event == WEBKIT_LOAD_STARTED) window->page_loaded_ = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  window->page_loaded_ = true;
  if (window->check_ != nullptr) {
    // The page's part reports through the bridge's own channel.
    const std::string script =
        std::string("(") + kWindowCheckScript +
        ")((report) => window.webkit.messageHandlers.velto.postMessage(JSON.stringify({ op: \"" +
        std::string(kWindowCheckOperation) + "\", ...report })));";
    webkit_web_view_evaluate_javascript(window->view_, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  if (window->palette_requested_) {
    // Cleared before the call; page_loaded_ is already true, so open_palette delivers the event
    // instead of setting the flag again.
    window->palette_requested_ = false;
    window->open_palette();
  }
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  // The members go with the object here, so nothing after this line may use `self`.
  delete static_cast<ShellWindow*>(self);
  gtk_main_quit();
}

void ShellWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Velto");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Tied to the view rather than to this object: a session may outlive the window, and GObject
  // drops the handler when the view goes.
  g_signal_connect_object(session, "create-web-view", G_CALLBACK(on_automation_view),
                          static_cast<ShellWindow*>(self)->view_, G_CONNECT_DEFAULT);
}

}  // namespace velto::shell
