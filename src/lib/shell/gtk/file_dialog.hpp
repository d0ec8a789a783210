#pragma once

#include <gtk/gtk.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "shell/page_bridge.hpp"

namespace velto::shell {

// The page's open and save dialogs, shown modal over the window.
class FileDialogs {
 public:
  // `automation`: a window driven by the window tests, which may answer from their stub.
  FileDialogs(GtkWindow* parent, bool automation) : parent_(parent), automation_(automation) {}

  // Answers with the chosen path as JSON text, null when the user cancels. `options` as the
  // page gives them: title, directory, filters, defaultName.
  void show(bool save, const nlohmann::json& options, std::shared_ptr<PageReply> reply) const;

 private:
  bool answer_from_test_stub(PageReply& reply) const;

  GtkWindow* parent_;
  bool automation_;
};

}  // namespace velto::shell
