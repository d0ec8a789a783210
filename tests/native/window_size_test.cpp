// The window's size on the monitor it opens on: 1400 x 860 logical pixels and a 960 x 580
// minimum where they fit, else as much as the monitor's work area leaves beside the frame.
#include <gtest/gtest.h>

#include "shell/window_size.hpp"

namespace velto::shell {
namespace {

TEST(WindowSize, FitsTheMonitorsWorkArea) {
  struct Case {
    const char* monitor;
    PixelSize work_area;
    unsigned dpi;
    PixelSize frame;
    WindowSizes expected;
  };
  // Work areas without a 48-logical-pixel task bar; frames as Windows 11 gives an overlapped
  // window at each scale; Linux has no frame of its own (the window manager adds one).
  const Case cases[] = {
      {"1920 x 1080 at 100 %", {1920, 1032}, 96, {16, 39}, {{1400, 860}, {960, 580}}},
      {"1920 x 1080 at 125 %", {1920, 1020}, 120, {20, 48}, {{1750, 972}, {1200, 725}}},
      {"1920 x 1080 at 150 %", {1920, 1008}, 144, {24, 58}, {{1896, 950}, {1440, 870}}},
      {"1366 x 768 at 100 %", {1366, 720}, 96, {16, 39}, {{1350, 681}, {960, 580}}},
      {"1280 x 720 at 150 %", {1280, 648}, 144, {24, 58}, {{1256, 590}, {1256, 590}}},
      {"2560 x 1440 at 100 %", {2560, 1392}, 96, {16, 39}, {{1400, 860}, {960, 580}}},
      {"3840 x 2160 at 175 %", {3840, 2076}, 168, {28, 68}, {{2450, 1505}, {1680, 1015}}},
      {"3840 x 2160 at 200 %", {3840, 2064}, 192, {32, 78}, {{2800, 1720}, {1920, 1160}}},
      {"GNOME on 1366 x 768", {1366, 741}, 96, {0, 0}, {{1366, 741}, {960, 580}}},
      {"a work area smaller than the frame", {10, 20}, 96, {16, 39}, {{1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitor);
    const WindowSizes fitted = fit_to_work_area(c.work_area, c.dpi, c.frame);
    EXPECT_EQ(fitted.inner, c.expected.inner);
    EXPECT_EQ(fitted.minimum_inner, c.expected.minimum_inner);
  }
}

TEST(WindowSize, StaysInsideTheWorkAreaWhereTheSystemPlacedIt) {
  struct Case {
    const char* what;
    PixelRect work_area;
    int left, top;
    PixelSize outer;
    PixelRect expected;
  };
  const Case cases[] = {
      {"room to spare", {0, 0, 1920, 1032}, 26, 26, {1416, 899}, {26, 26, 1442, 925}},
      {"cascaded past the bottom right",
       {0, 0, 1366, 720},
       200,
       150,
       {1366, 720},
       {0, 0, 1366, 720}},
      {"a task bar on the left", {62, 0, 1920, 1080}, 0, 0, {1416, 899}, {62, 0, 1478, 899}},
      {"a second monitor to the right",
       {1920, 0, 3200, 984},
       2000,
       40,
       {1280, 984},
       {1920, 0, 3200, 984}},
      {"a monitor above the primary",
       {0, -1080, 1920, -48},
       10,
       -1000,
       {1416, 899},
       {10, -1000, 1426, -101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(place_in_work_area(c.work_area, c.left, c.top, c.outer), c.expected);
  }
}

}  // namespace
}  // namespace velto::shell
