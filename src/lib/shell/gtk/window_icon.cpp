#include "shell/gtk/window_icon.hpp"

#include <gdk/gdk.h>

#include <numbers>

namespace velto::shell {
namespace {

constexpr double kCanvas = 128.0;  // the icon's own units, as in its SVG file

void set_colour(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
}

}  // namespace

// Drawn with cairo, which GTK has loaded already. Naming the icon instead makes GTK load the
// icon theme machinery and, once installed, an SVG renderer: far more code and memory than is
// worth spending on one small picture that only X11 window managers show (on Wayland the desktop
// entry gives the icon).
GdkPixbuf* draw_window_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / kCanvas, size / kCanvas);

  // The rounded square: x, y 8, side 112, corner radius 26.
  constexpr double pi = std::numbers::pi;
  constexpr double low = 8 + 26, high = 8 + 112 - 26, radius = 26;
  cairo_new_sub_path(cr);
  cairo_arc(cr, high, low, radius, -pi / 2, 0);
  cairo_arc(cr, high, high, radius, 0, pi / 2);
  cairo_arc(cr, low, high, radius, pi / 2, pi);
  cairo_arc(cr, low, low, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
  set_colour(cr, 0x2f4bc7);
  cairo_fill(cr);

  // The V.
  cairo_move_to(cr, 30, 34);
  cairo_line_to(cr, 50, 34);
  cairo_line_to(cr, 64, 76);
  cairo_line_to(cr, 78, 34);
  cairo_line_to(cr, 98, 34);
  cairo_line_to(cr, 73, 98);
  cairo_line_to(cr, 55, 98);
  cairo_close_path(cr);
  set_colour(cr, 0xffffff);
  cairo_fill(cr);

  // The dot above it.
  cairo_arc(cr, 64, 26, 6, 0, 2 * pi);
  set_colour(cr, 0xffd43b);
  cairo_fill(cr);

  cairo_destroy(cr);
  GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return icon;
}

}  // namespace velto::shell
