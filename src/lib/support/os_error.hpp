#pragma once

#include <string>
#include <system_error>

namespace velto {

// The system's own text followed by " (os error N)", the form every native error uses. On
// Windows a code of the system category is a Win32 error or an HRESULT (COM's errors, cast to
// int): its text is the system's, in the user's language, and N is the Win32 error, also when an
// HRESULT carries one, or else the HRESULT in hexadecimal as Windows writes it (0x80004005).
std::string os_error_text(const std::error_code& code);
std::string os_error_text(int errno_value);

}  // namespace velto
