#pragma once

#include <webkit2/webkit2.h>

namespace velto::shell {

// Answers velto://localhost/<path> from the interface embedded in the program.
void serve_ui_request(WebKitURISchemeRequest* request, gpointer unused);

}  // namespace velto::shell
