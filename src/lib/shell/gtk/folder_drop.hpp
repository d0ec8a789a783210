#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velto::shell {

// Tells the page about folders and files dragged onto the view from other programs: "enter"
// with the paths, "over" as the pointer moves, then "drop" or "leave". Lives as long as its
// owner holds it; it stops listening to the view when destroyed.
class FolderDrop {
 public:
  using SendEvent = std::function<void(const nlohmann::json& event)>;

  FolderDrop(GtkWidget* view, SendEvent send_event);
  ~FolderDrop();
  FolderDrop(const FolderDrop&) = delete;
  FolderDrop& operator=(const FolderDrop&) = delete;

 private:
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time,
                                 gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext* drag, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time,
                               gpointer self);

  void leave();
  void cancel_pending_leave();

  GtkWidget* view_;
  SendEvent send_event_;
  // The paths seen so far, whether the page has been told the drag entered, and the pending
  // "leave".
  std::vector<std::string> paths_;
  bool inside_ = false;
  guint pending_leave_ = 0;
};

}  // namespace velto::shell
