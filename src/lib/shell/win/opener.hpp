#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/page_bridge.hpp"
#include "shell/win/ui_queue.hpp"

namespace velto::shell::win {

// Opens addresses in the user's programs and shows files in Explorer, for the page. Starting a
// browser or Explorer can take seconds: that happens on a thread of its own, and the answer
// reaches the page from the window's thread through `queue`, so the window never stalls.
class Opener {
 public:
  // `automation`: a window driven by tests, whose requests may go to their stand-in log.
  Opener(UiQueue& queue, bool automation) : queue_(queue), automation_(automation) {}

  // Only the address schemes Velto allows, with the program the system has for them.
  void open_url(const std::string& url, std::shared_ptr<PageReply> reply) const;
  // Opens the containing folder in Explorer with the item selected.
  void reveal(const std::string& path, std::shared_ptr<PageReply> reply) const;

 private:
  bool answer_from_test_stand_in(std::string_view operation, const std::string& argument,
                                 PageReply& reply) const;
  void off_the_window_thread(std::shared_ptr<PageReply> reply,
                             std::function<CommandResult()> work) const;

  UiQueue& queue_;
  bool automation_;
};

}  // namespace velto::shell::win
