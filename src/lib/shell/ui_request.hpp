#pragma once

#include <string>
#include <string_view>

namespace velto::shell {

// The scheme the window loads the interface from; nothing else is ever shown in it.
inline constexpr const char* kUiScheme = "velto";
// Every document the window may show starts with this; anything else is refused.
inline constexpr std::string_view kUiOrigin = "velto://localhost/";

// What the window's scheme answers one request with.
struct UiResponse {
  int status;
  std::string_view reason;
  std::string_view content_type;
  std::string body;
};

// The answer to velto://localhost/<path> from the interface embedded in the program, decided
// the same way by every platform's window.
UiResponse answer_ui_request(std::string_view uri);

}  // namespace velto::shell
