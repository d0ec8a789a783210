#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

#include "shell/page_bridge.hpp"

namespace velto::shell::win {

// Shows the system's open or save dialog, modal over `owner`, and answers with the chosen
// absolute path as JSON text, null when the user cancels. `options` as the page gives them:
// title, directory, filters, defaultName. Must run from the window's own message handling, never
// inside a WebView2 callback. `automation`: a window driven by tests, which may answer from
// their stand-in instead.
void show_file_dialog(HWND owner, bool save, const nlohmann::json& options, bool automation,
                      PageReply& reply);

}  // namespace velto::shell::win
