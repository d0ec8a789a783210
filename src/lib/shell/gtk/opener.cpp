#include "shell/gtk/opener.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "launch/openable_address.hpp"
#include "support/os_error.hpp"

namespace velto::shell {
namespace {

// A reveal in flight: the window to show over, the file and the page's pending answer.
struct Reveal {
  Reveal(GtkWindow* parent, GFile* file, std::shared_ptr<PageReply> reply)
      : parent(GTK_WINDOW(g_object_ref(parent))), file(file), reply(std::move(reply)) {}
  ~Reveal() {
    g_object_unref(parent);
    g_object_unref(file);
  }
  Reveal(const Reveal&) = delete;
  Reveal& operator=(const Reveal&) = delete;

  // Held for the whole call: the file manager may take seconds to answer, and the window may be
  // closed meanwhile.
  GtkWindow* parent;
  GFile* file;
  std::shared_ptr<PageReply> reply;
};

// Where no file manager offers the selection service, showing the containing folder is the
// next best thing.
void show_parent_folder(const Reveal& reveal) {
  GFile* parent = g_file_get_parent(reveal.file);
  gchar* uri = g_file_get_uri(parent ? parent : reveal.file);
  GError* error = nullptr;
  if (gtk_show_uri_on_window(reveal.parent, uri, GDK_CURRENT_TIME, &error)) {
    reveal.reply->answer_json("null");
  } else {
    reveal.reply->answer_error(std::string("无法在文件管理器中显示: ") + error->message);
    g_error_free(error);
  }
  g_free(uri);
  if (parent) g_object_unref(parent);
}

// GDBus calls this exactly once, also when the call fails or times out, so it owns the reveal.
void on_show_items_answered(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (answer == nullptr) {
    g_error_free(error);
    show_parent_folder(*reveal);
    return;
  }
  g_variant_unref(answer);
  reveal->reply->answer_json("null");
}

}  // namespace

void Opener::open_url(const std::string& url, std::shared_ptr<PageReply> reply) const {
  // Refused before anything else sees it, the test stub included, so the window tests see
  // exactly what a real run would hand to the system.
  if (const Status openable = launch::check_openable_address(url); !openable) {
    reply->answer_error(openable.error());
    return;
  }
  if (answer_from_test_stub("openUrl", url, *reply)) return;
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(parent_, url.c_str(), GDK_CURRENT_TIME, &error)) {
    reply->answer_error(std::string("无法打开链接: ") + error->message);
    g_error_free(error);
    return;
  }
  reply->answer_json("null");
}

void Opener::reveal(const std::string& path, std::shared_ptr<PageReply> reply) const {
  if (answer_from_test_stub("revealItemInDir", path, *reply)) return;
  GFile* file = g_file_new_for_path(path.c_str());
  if (path.empty() || !g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    reply->answer_error("无法在文件管理器中显示: " + os_error_text(ENOENT));
    return;
  }
  auto reveal = std::make_unique<Reveal>(parent_, file, std::move(reply));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    show_parent_folder(*reveal);
    return;
  }
  gchar* uri = g_file_get_uri(file);
  const gchar* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items_answered, reveal.release());
  g_free(uri);
  g_object_unref(bus);
}

// Used only by the window tests (tests/window), which must not open a browser or a file
// manager: under automation, VELTO_TEST_OPENER_LOG names a file that gets one line per request,
// "<operation> <argument>", instead.
bool Opener::answer_from_test_stub(std::string_view operation, const std::string& argument,
                                   PageReply& reply) const {
  if (!automation_) return false;
  const char* log = std::getenv("VELTO_TEST_OPENER_LOG");
  if (log == nullptr) return false;
  std::ofstream(log, std::ios::app) << operation << ' ' << argument << '\n';
  reply.answer_json("null");
  return true;
}

}  // namespace velto::shell
