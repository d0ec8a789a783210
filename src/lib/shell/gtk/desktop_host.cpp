/*
 * Resolves the user's configuration and cache folders and carries events to the registered
 * windows. An event is serialised on the calling thread, then handed to the main loop for
 * delivery. The window list and the serving window have no lock, so only the main loop may touch
 * them.
 */
#include "shell/gtk/desktop_host.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "json/writer.hpp"
#include "shell/gtk/shell_window.hpp"

namespace velto::shell {

Result<std::filesystem::path> DesktopHost::config_folder() const {
  auto root = user_config_root();
  if (!root) return root.failure();
  return root.value() / std::string(kApplicationIdentifier);
}

std::optional<std::filesystem::path> DesktopHost::cache_folder() const {
  auto root = user_cache_root();
  if (!root) return std::nullopt;
  return root.value() / std::string(kApplicationIdentifier);
}

void DesktopHost::emit(std::string_view event, const nlohmann::json& payload) {
  struct Delivery {
    DesktopHost* host;
    std::string event;
    std::string payload;
  };
  // Owns copies of both texts, as the call may return before delivery; the destroy callback frees
  // them. The host pointer is bare, so the host must outlive queued events.
  auto* delivery = new Delivery{this, std::string(event), json::write_compact(payload)};
  // Windows are touched only on the main loop; the agent server's thread hands events over.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        d->host->deliver_event(d->event, d->payload);
        return G_SOURCE_REMOVE;
      },
      delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

void DesktopHost::deliver_event(const std::string& event, const std::string& payload) {
  std::string name;
  // Only the name needs quoting: the payload is already JSON text.
  json::append_quoted(name, event);
  for (ShellWindow* window : windows_)
    window->deliver("event", name, payload);
}

void DesktopHost::set_window_background(double red, double green, double blue, double alpha) {
  if (serving_ == nullptr) return;
  const GdkRGBA colour{red, green, blue, alpha};
  serving_->set_window_background(colour);
  serving_->set_view_background(colour);
}

void DesktopHost::add_window(ShellWindow* window) {
  windows_.push_back(window);
}

void DesktopHost::remove_window(ShellWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  // Otherwise a later colour change would go through a pointer to the removed window.
  if (serving_ == window) serving_ = nullptr;
}

}  // namespace velto::shell
