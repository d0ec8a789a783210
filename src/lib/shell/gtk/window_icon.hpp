#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace velto::shell {

// The application icon of packaging/linux/com.velto.app.svg, drawn at `size` pixels square.
// A new reference the caller releases, or null when no picture could be made.
GdkPixbuf* draw_window_icon(int size);

}  // namespace velto::shell
