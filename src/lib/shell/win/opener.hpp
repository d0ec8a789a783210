#pragma once

#include <string>

#include "shell/page_bridge.hpp"

namespace velto::shell::win {

// Opens addresses in the user's programs and shows files in Explorer, for the page.
class Opener {
 public:
  // `automation`: a window driven by tests, whose requests may go to their stand-in log.
  explicit Opener(bool automation) : automation_(automation) {}

  // Only the address schemes Velto allows, with the program the system has for them.
  void open_url(const std::string& url, PageReply& reply) const;
  // Opens the containing folder in Explorer with the item selected.
  void reveal(const std::string& path, PageReply& reply) const;

 private:
  bool answer_from_test_stand_in(std::string_view operation, const std::string& argument,
                                 PageReply& reply) const;

  bool automation_;
};

}  // namespace velto::shell::win
