#pragma once

#include <string>

namespace velto::shell::win {

// Tells the user why the window cannot open: a line on stderr and, since a program started from
// a shortcut has nobody reading stderr, the same text in a message box. Tests set
// VELTO_TEST_NO_MESSAGE_BOX=1, which leaves the box out.
void report_window_failure(const std::string& message);

}  // namespace velto::shell::win
