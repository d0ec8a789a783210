#pragma once

namespace velto::shell::win {

// Opens the Velto window on Windows and runs its message loop until it is closed; returns the
// exit code when it cannot open. `automation`: a window that tests drive.
int run_desktop(bool automation);

}  // namespace velto::shell::win
