#pragma once

// The window and everything it links (GTK, WebKitGTK and the many libraries they pull in) live in a
// module of their own that `velto` loads only when a window opens, so the agent server and `invoke`
// start small. This is the one function the module exports; a plain C signature keeps the
// boundary free of C++ types and exceptions.

extern "C" {

// Opens the Velto window and runs until it is closed; returns the process's exit code.
// `automation` non-zero lets WebKitWebDriver drive the window.
using VeltoRunDesktop = int (*)(int argc, char** argv, int automation);
}

namespace velto::shell {

inline constexpr const char* kRunDesktopSymbol = "velto_run_desktop";
// The search provider's module exports its entry with the same signature; the flag is unused.
inline constexpr const char* kRunSearchProviderSymbol = "velto_run_search_provider";

}  // namespace velto::shell
