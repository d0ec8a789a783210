#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "shell/page_bridge.hpp"

namespace velto::shell {

// Hands links and files to the desktop: a web, mail or phone link to the program the system
// opens it with, a file or folder to the file manager.
class Opener {
 public:
  // `automation`: a window driven by the window tests, which may log instead of opening.
  Opener(GtkWindow* parent, bool automation) : parent_(parent), automation_(automation) {}

  void open_url(const std::string& url, std::shared_ptr<PageReply> reply) const;
  // Shows the file manager with `path` selected, or where none offers that, its folder.
  void reveal(const std::string& path, std::shared_ptr<PageReply> reply) const;

 private:
  bool answer_from_test_stub(std::string_view operation, const std::string& argument,
                             PageReply& reply) const;

  GtkWindow* parent_;
  bool automation_;
};

}  // namespace velto::shell
