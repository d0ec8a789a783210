#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velto::shell {

// The event the window sends the page during the check; the page's part answers when it arrives.
inline constexpr std::string_view kWindowCheckEvent = "velto-window-check";
// The page operation through which the page's part of the check reports.
inline constexpr std::string_view kWindowCheckOperation = "windowCheck";
// How long the whole check may take before it fails at the step it is waiting for.
inline constexpr std::chrono::seconds kWindowCheckTimeLimit{20};

// `velto --check-window`: opens the window hidden and proves, one step after the other, that
// what a user needs of it works on this machine: the web engine, the window, the page with its
// bridge, commands answered through the bridge (one on the window's thread, one on a worker)
// and an event reaching the page. Each step that passes is one line on `out`; the first that
// fails is one line on `err` naming it, and ends the check. The window's platform code performs
// the native steps and runs the page's part (the window check script) once the page has loaded.
class WindowCheck {
 public:
  // What the window must do after a report of the page.
  enum class Next { Nothing, SendEvent };

  WindowCheck(std::ostream& out, std::ostream& err, std::function<void(int exit_code)> finish);

  // The step the check waits for: "engine", "window", "page", "load_config", "get_mcp_status",
  // "fonts", "event"; empty once finished.
  std::string_view awaited() const;
  bool finished() const { return awaited().empty(); }

  // The awaited step passed, with what it found; `step` must be the awaited one, or the check
  // fails at the awaited step instead. After the last step the check ends with exit code 0.
  void pass(std::string_view step, std::string_view detail);
  // The awaited step failed: the check ends with exit code 1.
  void fail(std::string_view reason);
  // A report of the page's part (the message of the window check operation).
  Next page_report(const nlohmann::json& report);

 private:
  void finish(int exit_code);

  std::ostream& out_;
  std::ostream& err_;
  std::function<void(int)> finish_;
  std::size_t next_ = 0;
};

}  // namespace velto::shell
