// velto_drag_source [--leave] X Y PATH...
//
// Drags PATH... as a file list onto the screen point (X, Y) the way a user drags folders out of a
// file manager: from a small window of its own, with the real pointer moved and pressed through
// the X test extension, so the window under test sees a genuine drag between two programs.
// With --leave the pointer goes back and lets go over the source instead, a drag that passes
// over the window without dropping. Exits 0 once the drag has ended, 1 when it has not ended within
// ten seconds, 2 on bad usage.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSourceX = 1600;
constexpr int kSourceY = 950;
constexpr int kSourceSize = 100;
constexpr int kTravelSteps = 20;
constexpr int kHoverSteps = 8;

struct Drag {
  int target_x = 0;
  int target_y = 0;
  std::vector<std::string> uris;
  Display* display = nullptr;
  bool leave = false;
  int step = 0;
  int exit_code = 1;
};

void move_pointer(Drag& drag, int x, int y) {
  XTestFakeMotionEvent(drag.display, -1, x, y, CurrentTime);
  XFlush(drag.display);
}

void press(Drag& drag, bool down) {
  XTestFakeButtonEvent(drag.display, 1, down ? True : False, CurrentTime);
  XFlush(drag.display);
}

// One step of the gesture every few milliseconds, so both programs see each event on its own.
gboolean next_step(gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  const int start_x = kSourceX + kSourceSize / 2;
  const int start_y = kSourceY + kSourceSize / 2;
  const int step = drag.step++;
  const int travel_start = 5;
  const int hover_start = travel_start + kTravelSteps;
  const int release_step = hover_start + kHoverSteps;
  if (step == 0) {
    move_pointer(drag, start_x, start_y);
  } else if (step == 1) {
    press(drag, true);
  } else if (step < travel_start) {
    // Past GTK's drag threshold while still over the source.
    move_pointer(drag, start_x - 12 * (step - 1), start_y - 12 * (step - 1));
  } else if (step < hover_start) {
    const double done = static_cast<double>(step - travel_start + 1) / kTravelSteps;
    move_pointer(drag, start_x + static_cast<int>((drag.target_x - start_x) * done),
                 start_y + static_cast<int>((drag.target_y - start_y) * done));
  } else if (step < release_step) {
    // Small moves over the target give the two sides time to agree on the drop.
    move_pointer(drag, drag.target_x + (step % 2), drag.target_y);
  } else if (step == release_step) {
    if (drag.leave) {
      move_pointer(drag, start_x, start_y);
    } else {
      move_pointer(drag, drag.target_x, drag.target_y);
    }
  } else if (step == release_step + 1) {
    press(drag, false);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint,
                      gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  std::vector<gchar*> uris;
  for (auto& uri : drag.uris)
    uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer data) {
  static_cast<Drag*>(data)->exit_code = 0;
  gtk_main_quit();
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  g_timeout_add(40, next_step, data);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Drag drag;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--leave") {
    drag.leave = true;
    ++first;
  }
  if (argc - first < 3) {
    std::fprintf(stderr, "usage: velto_drag_source [--leave] X Y PATH...\n");
    return 2;
  }
  drag.target_x = std::atoi(argv[first]);
  drag.target_y = std::atoi(argv[first + 1]);
  for (int i = first + 2; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (uri == nullptr) {
      std::fprintf(stderr, "velto_drag_source: not an absolute path: %s\n", argv[i]);
      return 2;
    }
    drag.uris.emplace_back(uri);
    g_free(uri);
  }
  drag.display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(window), kSourceX, kSourceY);
  gtk_window_set_default_size(GTK_WINDOW(window), kSourceSize, kSourceSize);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), source);
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(source);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), &drag);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), &drag);
  g_timeout_add_seconds(
      10,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return drag.exit_code;
}
