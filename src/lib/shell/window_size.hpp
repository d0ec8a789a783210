#pragma once

namespace velto::shell {

// A size or an area in the pixels of a screen, frame included where it says so.
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The window's inner size and smallest inner size in logical pixels (a 96 DPI monitor's pixels).
inline constexpr PixelSize kWindowInnerSize{1400, 860};
inline constexpr PixelSize kWindowMinimumInnerSize{960, 580};
// The monitor scale whose pixels are logical pixels.
inline constexpr unsigned kLogicalDpi = 96;

// The window's inner sizes on one monitor, in that monitor's pixels.
struct WindowSizes {
  PixelSize inner;
  PixelSize minimum_inner;
  friend bool operator==(const WindowSizes&, const WindowSizes&) = default;
};

// The inner size and minimum at `dpi`, each made smaller where the window, with its `frame`
// (what the title bar and borders add, in the monitor's pixels), would not fit into the monitor's
// `work_area` (the screen without task bars and docks): a laptop at 150 % has no room for
// 1400 x 860 logical pixels, and a minimum larger than the screen would keep the window's edges
// out of reach for good.
WindowSizes fit_to_work_area(PixelSize work_area, unsigned dpi, PixelSize frame);

// Where a window of `outer` size goes when the system proposed `proposed` for its top left
// corner: there, unless the window would then reach past the work area's right or bottom edge,
// in which case it moves left and up just enough; never past the work area's left or top edge.
PixelRect place_in_work_area(const PixelRect& work_area, int proposed_left, int proposed_top,
                             PixelSize outer);

}  // namespace velto::shell
