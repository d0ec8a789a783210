#pragma once

#include <string_view>

#include "support/result.hpp"

namespace velto::launch {

// Whether the opener may hand `address` to the system: only web pages (http, https), mail
// (mailto) and phone (tel) addresses. An address comes from a card that an agent may have
// written, and the system's handlers for file:, javascript: or an application's own scheme would
// open local files or run programs on its say-so.
// The scheme is read as URIs define it (a letter, then letters, digits, "+", "-" or ".", up to
// the first ":") and compared without regard to case; nothing is trimmed first.
// Error: "无法打开链接: 只能打开 http、https、mailto 或 tel 地址".
Status check_openable_address(std::string_view address);

}  // namespace velto::launch
