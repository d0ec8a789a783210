#pragma once

#include <string>
#include <vector>

#include "host.hpp"
#include "shell/win/ui_queue.hpp"

namespace velto::shell::win {

class ShellWindow;

// The host of the windowed program on Windows. Events may come from any thread and reach the
// windows on the UI thread, in the order they were emitted.
class WinDesktopHost : public Host {
 public:
  explicit WinDesktopHost(bool automation) : automation_(automation) {}

  Result<std::filesystem::path> config_folder() const override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  // Does nothing: the window's colours come from the page's own window operations, and the
  // command set_window_background_color leaves the window as it is.
  void set_window_background(double, double, double, double) override {}

  bool automation() const { return automation_; }
  UiQueue& ui_queue() { return queue_; }
  void add_window(ShellWindow* window);
  void remove_window(ShellWindow* window);
  bool has_windows() const { return !windows_.empty(); }
  // The window a later start of Velto raises, if it is still open.
  ShellWindow* window() const { return windows_.empty() ? nullptr : windows_.front(); }

 private:
  bool automation_;
  UiQueue queue_;
  std::vector<ShellWindow*> windows_;
};

}  // namespace velto::shell::win
