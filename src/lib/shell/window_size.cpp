/*
 * Computes window sizes and positions in physical pixels, keeping them within a monitor's work
 * area.
 */
#include "shell/window_size.hpp"

#include <algorithm>
#include <cstdint>

namespace velto::shell {
namespace {

// Logical pixels at `dpi`, rounded to the nearest pixel as the system scales.
int scaled(int logical, unsigned dpi) {
  // Widened to 64 bits so the product cannot overflow an int; adding half the divisor turns
  // truncation into rounding for non-negative sizes.
  return static_cast<int>((static_cast<std::int64_t>(logical) * dpi + kLogicalDpi / 2) /
                          kLogicalDpi);
}

PixelSize fit(PixelSize logical, unsigned dpi, PixelSize room) {
  // The lower bound is applied last, so a frame larger than the work area, which makes `room`
  // negative, still gives 1.
  return {std::max(1, std::min(scaled(logical.width, dpi), room.width)),
          std::max(1, std::min(scaled(logical.height, dpi), room.height))};
}

}  // namespace

WindowSizes fit_to_work_area(PixelSize work_area, unsigned dpi, PixelSize frame) {
  const PixelSize room{work_area.width - frame.width, work_area.height - frame.height};
  return {fit(kWindowInnerSize, dpi, room), fit(kWindowMinimumInnerSize, dpi, room)};
}

PixelRect place_in_work_area(const PixelRect& work_area, int proposed_left, int proposed_top,
                             PixelSize outer) {
  // In a work area from 0 to 1000, a 400 wide window proposed at 800 moves to 600; a 1200 wide one
  // starts at 0 and overhangs on the right.
  const int left = std::max(work_area.left, std::min(proposed_left, work_area.right - outer.width));
  const int top = std::max(work_area.top, std::min(proposed_top, work_area.bottom - outer.height));
  return {left, top, left + outer.width, top + outer.height};
}

}  // namespace velto::shell
