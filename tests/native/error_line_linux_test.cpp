// Which line of a terminal's error output tells the user why it could not start: the outputs
// below are what real terminals print when they fail.
#include <gtest/gtest.h>

#include <string>

#include "launch/process_linux.hpp"

namespace velto::launch {
namespace {

TEST(ErrorLine, PicksTheLineThatSaysWhy) {
  struct Case {
    std::string output;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"\n  \n\t\n", ""},
      {"urxvt: can't open display :0, aborting.\n", "urxvt: can't open display :0, aborting."},
      // Information first, the failure later.
      {"info: main.c:421: version: 1.13.1 +pgo\ninfo: main.c:440: locale: C.UTF-8\n err: "
       "wayland.c:1281: failed to connect to wayland; no compositor running?\ninfo: goodbye\n",
       "err: wayland.c:1281: failed to connect to wayland; no compositor running?"},
      {"Warning: This program is an suid-root program or is being run by the root user.\n"
       "The full text of the error or warning message cannot be safely formatted\n"
       "in this environment.\nxterm: Xt error: Can't open display: %s\n",
       "xterm: Xt error: Can't open display: %s"},
      {"(xfce4-terminal:699): Gtk-WARNING **: 21:55:29.408: cannot open display: :9\n",
       "(xfce4-terminal:699): Gtk-WARNING **: 21:55:29.408: cannot open display: :9"},
      // Nothing reads as an error: the first line that is more than information.
      {"info: starting\nYou need to run terminator in an X environment.\n",
       "You need to run terminator in an X environment."},
      {"info: only this\n", "info: only this"},
      // Colours, carriage returns and tabs are not text.
      {"\x1b[31mError:\x1b[0m\tDISPLAY not set!\r\n", "Error: DISPLAY not set!"},
      // Not UTF-8: the line still reaches JSON.
      {"bad \xff\xfe byte: failed\n", "bad ?? byte: failed"},
      {"kein Zugriff: \xc3\xa4 denied\n", "kein Zugriff: \xc3\xa4 denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(error_line(c.output), c.line);
  }
}

TEST(ErrorLine, CutsALongLineAtACharacter) {
  std::string output = "error: ";
  while (output.size() < 2000)
    output += "\xe7\xbb\x88";  // 终
  const std::string line = error_line(output);
  EXPECT_LE(line.size(), 300u + std::string("…").size());
  EXPECT_TRUE(line.ends_with("…"));
  EXPECT_EQ(line.substr(0, 7), "error: ");
  EXPECT_EQ((line.size() - 7 - std::string("…").size()) % 3, 0u);
}

}  // namespace
}  // namespace velto::launch
