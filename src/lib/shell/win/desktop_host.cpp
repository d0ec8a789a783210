/*
 * Turns an event into one JSON text on the emitting thread and posts it to the UI queue, whose
 * task hands it to the windows registered when it runs.
 */
#include "shell/win/desktop_host.hpp"

#include <algorithm>

#include "json/writer.hpp"
#include "shell/win/shell_window.hpp"

namespace velto::shell::win {

Result<std::filesystem::path> WinDesktopHost::config_folder() const {
  auto root = user_config_root();
  if (!root) return root.failure();
  return root.value() / std::string(kApplicationIdentifier);
}

// The text is complete before posting, so the task holds no reference to `event` or `payload`.
void WinDesktopHost::emit(std::string_view event, const nlohmann::json& payload) {
  std::string message = R"({"kind":"event","name":)";
  json::append_quoted(message, event);
  message += R"(,"payload":)";
  message += json::write_compact(payload);
  message += '}';
  queue_.post([this, message = std::move(message)] {
    for (ShellWindow* window : windows_)
      window->post_to_page(message);
  });
}

void WinDesktopHost::add_window(ShellWindow* window) {
  windows_.push_back(window);
}

void WinDesktopHost::remove_window(ShellWindow* window) {
  // Keeps the others in order, since window() returns the front one; an unknown pointer changes
  // nothing.
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

}  // namespace velto::shell::win
