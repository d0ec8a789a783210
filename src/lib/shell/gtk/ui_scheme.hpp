#pragma once

#include <webkit2/webkit2.h>

namespace velto::shell {

// The scheme the window loads the interface from; nothing else is ever shown in it.
inline constexpr const char* kUiScheme = "velto";

// Answers velto://localhost/<path> from the interface embedded in the program.
void serve_ui_request(WebKitURISchemeRequest* request, gpointer unused);

}  // namespace velto::shell
