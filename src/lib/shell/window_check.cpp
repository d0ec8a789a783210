/*
 * Walks a fixed list of steps in order, with one index as the whole progress state. Native code
 * calls `pass` and `fail` directly, while the page's JSON reports are translated into the same two
 * calls. Either the last step or the first failure moves the index past the end and hands an exit
 * code to the finish callback.
 */
#include "shell/window_check.hpp"

#include <array>
#include <string>
#include <utility>

namespace velto::shell {
namespace {

constexpr std::array<std::string_view, 7> kSteps = {
    "engine", "window", "page", "load_config", "get_mcp_status", "fonts", "event"};

std::string text_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

WindowCheck::WindowCheck(std::ostream& out, std::ostream& err,
                         std::function<void(int exit_code)> finish)
    : out_(out), err_(err), finish_(std::move(finish)) {}

std::string_view WindowCheck::awaited() const {
  return next_ < kSteps.size() ? kSteps[next_] : std::string_view();
}

void WindowCheck::pass(std::string_view step, std::string_view detail) {
  if (finished()) return;
  // Order is strict: "page" reported while "window" is awaited fails the check at "window".
  if (step != awaited()) {
    fail("the window reported \"" + std::string(step) + "\" instead");
    return;
  }
  out_ << step << ": " << detail << std::endl;
  if (++next_ == kSteps.size()) {
    out_ << "the window works" << std::endl;
    finish(0);
  }
}

void WindowCheck::fail(std::string_view reason) {
  if (finished()) return;
  err_ << "velto: the window check failed at " << awaited() << ": " << reason << std::endl;
  // Moved to the end only after the line above has named the awaited step; from here `finished()`
  // is true and later calls return early.
  next_ = kSteps.size();
  finish(1);
}

WindowCheck::Next WindowCheck::page_report(const nlohmann::json& report) {
  if (!report.is_object()) {
    fail("the page sent a report that is not an object");
    return Next::Nothing;
  }
  // A request for the event advances nothing; the "event" step still needs its own passing report.
  if (text_member(report, "send") == "event") return Next::SendEvent;
  const std::string step = text_member(report, "step");
  const std::string detail = text_member(report, "detail");
  const auto ok = report.find("ok");
  // Only a JSON `true` passes; a missing `ok` or another type counts as failure.
  if (ok != report.end() && *ok == true) {
    pass(step, detail);
  } else if (step == awaited()) {
    fail(detail);
  } else {
    fail("the page reported a failure of \"" + step + "\": " + detail);
  }
  return Next::Nothing;
}

void WindowCheck::finish(int exit_code) {
  // Called once: the window ends the run, and nothing it reports afterwards counts.
  if (auto finish = std::exchange(finish_, nullptr)) finish(exit_code);
}

}  // namespace velto::shell
