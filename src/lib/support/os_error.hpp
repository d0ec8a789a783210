#pragma once

#include <string>
#include <system_error>

namespace velto {

// The system's own text followed by " (os error N)", the form every native error uses.
std::string os_error_text(const std::error_code& code);
std::string os_error_text(int errno_value);

}  // namespace velto
