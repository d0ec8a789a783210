#include "shell/gtk/file_dialog.hpp"

#include <cstdlib>
#include <string>

#include "support/utf8.hpp"

namespace velto::shell {
namespace {

using PendingReply = std::shared_ptr<PageReply>;

void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  for (const auto& filter : filters) {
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

void answer_choice(GtkFileChooser* chooser, gint response, PageReply& reply) {
  if (response != GTK_RESPONSE_ACCEPT) {
    reply.answer_json("null");
    return;
  }
  gchar* path = gtk_file_chooser_get_filename(chooser);
  if (path == nullptr) {
    reply.answer_json("null");
    return;
  }
  if (is_valid_utf8(path)) {
    reply.answer_json(quoted(path));
  } else {
    reply.answer_error("所选路径的名称不是有效的 UTF-8 文本");
  }
  g_free(path);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer pending);
void on_parent_destroyed(GtkWidget* parent, gpointer dialog);

// Ends a shown dialog once, on its answer or on the end of its window, whichever comes first.
// Disconnecting the response handler releases the page's reply, which, if nothing answered it,
// tells the page; the last reference the dialog was created with goes with it.
void close_dialog(GtkNativeDialog* dialog, GtkWidget* parent) {
  g_signal_handlers_disconnect_by_func(parent, reinterpret_cast<gpointer>(on_parent_destroyed),
                                       dialog);
  g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(on_response), nullptr);
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer pending) {
  answer_choice(GTK_FILE_CHOOSER(dialog), response, **static_cast<PendingReply*>(pending));
  close_dialog(dialog, GTK_WIDGET(gtk_native_dialog_get_transient_for(dialog)));
}

void on_parent_destroyed(GtkWidget* parent, gpointer dialog) {
  close_dialog(GTK_NATIVE_DIALOG(dialog), parent);
}

// The folder a dialog opens at: "~" (or "~/…") is the user's home folder, which the page cannot
// know; anything else is taken as it stands.
std::string start_folder(const std::string& given) {
  if (given == "~") return g_get_home_dir();
  if (given.rfind("~/", 0) == 0) return std::string(g_get_home_dir()) + given.substr(1);
  return given;
}

}  // namespace

void FileDialogs::show(bool save, const nlohmann::json& options,
                       std::shared_ptr<PageReply> reply) const {
  if (answer_from_test_stub(*reply)) return;
  const auto directory_option = options.find("directory");
  const bool directory = directory_option != options.end() && *directory_option == true;
  const std::string title = string_member(options, "title");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), parent_, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const auto filters = options.find("filters");
  if (!directory && filters != options.end() && filters->is_array()) add_filters(chooser, *filters);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string name = string_member(options, "defaultName");
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  if (const std::string start = start_folder(string_member(options, "startFolder"));
      !start.empty()) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_response), new PendingReply(std::move(reply)),
      [](gpointer pending, GClosure*) { delete static_cast<PendingReply*>(pending); },
      G_CONNECT_DEFAULT);
  g_signal_connect(parent_, "destroy", G_CALLBACK(on_parent_destroyed), dialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Used only by the window tests (tests/window), which cannot answer a real dialog: under
// automation, VELTO_TEST_DIALOG_ANSWER is the chosen path, or empty for a cancelled dialog.
bool FileDialogs::answer_from_test_stub(PageReply& reply) const {
  if (!automation_) return false;
  const char* answer = std::getenv("VELTO_TEST_DIALOG_ANSWER");
  if (answer == nullptr) return false;
  reply.answer_json(*answer ? quoted(answer) : "null");
  return true;
}

}  // namespace velto::shell
