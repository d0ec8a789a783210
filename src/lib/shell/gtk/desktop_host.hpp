#pragma once

#include <vector>

#include "host.hpp"

namespace velto::shell {

class ShellWindow;

// The host of the windowed program. Events may come from any thread (the agent server's) and
// reach the windows on the main loop; everything else runs on the main loop.
class DesktopHost : public Host {
 public:
  explicit DesktopHost(bool automation) : automation_(automation) {}

  Result<std::filesystem::path> config_folder() const override;
  std::optional<std::filesystem::path> cache_folder() const override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  // Colours the window whose command is being served.
  void set_window_background(double red, double green, double blue, double alpha) override;

  bool automation() const { return automation_; }
  void add_window(ShellWindow* window);
  void remove_window(ShellWindow* window);
  void set_serving(ShellWindow* window) { serving_ = window; }

 private:
  void deliver_event(const std::string& event, const std::string& payload);

  bool automation_;
  std::vector<ShellWindow*> windows_;
  ShellWindow* serving_ = nullptr;
};

}  // namespace velto::shell
