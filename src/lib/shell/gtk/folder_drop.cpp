#include "shell/gtk/folder_drop.hpp"

#include "support/utf8.hpp"

namespace velto::shell {
namespace {

// Drags that start inside the page (a selected text, an image) are the page's own business,
// not files dropped onto the window.
bool from_outside(GdkDragContext* drag) {
  return gtk_drag_get_source_widget(drag) == nullptr;
}

}  // namespace

FolderDrop::FolderDrop(GtkWidget* view, SendEvent send_event)
    : view_(view), send_event_(std::move(send_event)) {
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
}

FolderDrop::~FolderDrop() {
  cancel_pending_leave();
  g_signal_handlers_disconnect_by_data(view_, this);
}

void FolderDrop::cancel_pending_leave() {
  // The source's destroy notify clears the id.
  if (pending_leave_ != 0) g_source_remove(pending_leave_);
}

void FolderDrop::leave() {
  inside_ = false;
  paths_.clear();
  send_event_({{"type", "leave"}});
}

gboolean FolderDrop::on_drag_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint,
                                    gpointer data) {
  if (!from_outside(drag)) return FALSE;
  auto* self = static_cast<FolderDrop*>(data);
  self->cancel_pending_leave();
  const nlohmann::json position = {{"x", x}, {"y", y}};
  if (!self->inside_) {
    self->inside_ = true;
    self->send_event_({{"type", "enter"}, {"paths", self->paths_}, {"position", position}});
  } else {
    self->send_event_({{"type", "over"}, {"position", position}});
  }
  return FALSE;
}

void FolderDrop::on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint,
                                       GtkSelectionData* selection, guint, guint, gpointer data) {
  if (!from_outside(drag)) return;
  auto* self = static_cast<FolderDrop*>(data);
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return;
  self->paths_.clear();
  for (gchar** uri = uris; *uri; ++uri) {
    // The page holds paths as text; a name that is not UTF-8 could not reach it intact.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      if (is_valid_utf8(path)) self->paths_.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
}

void FolderDrop::on_drag_leave(GtkWidget*, GdkDragContext* drag, guint, gpointer data) {
  auto* self = static_cast<FolderDrop*>(data);
  if (!from_outside(drag) || !self->inside_ || self->pending_leave_ != 0) return;
  // GTK emits drag-leave right before drag-drop as well; only a leave that no drop follows
  // counts.
  self->pending_leave_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer inner) -> gboolean {
        static_cast<FolderDrop*>(inner)->leave();
        return G_SOURCE_REMOVE;
      },
      self, [](gpointer inner) { static_cast<FolderDrop*>(inner)->pending_leave_ = 0; });
}

gboolean FolderDrop::on_drag_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint,
                                  gpointer data) {
  if (!from_outside(drag)) return FALSE;
  auto* self = static_cast<FolderDrop*>(data);
  self->cancel_pending_leave();
  self->send_event_(
      {{"type", "drop"}, {"paths", self->paths_}, {"position", {{"x", x}, {"y", y}}}});
  self->inside_ = false;
  self->paths_.clear();
  return FALSE;
}

}  // namespace velto::shell
