#include <windows.h>

#include <cstdio>
#include <string>

#include "support/os_error.hpp"

namespace velto {
namespace {

// The system's message for a Win32 error or an HRESULT, as UTF-8 without the line end Windows
// puts after it; empty when the system has none. The C++ runtime's message would be in the ANSI
// code page, which is not UTF-8 on most localised systems.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide(buffer == nullptr ? L"" : std::wstring(buffer, length));
  LocalFree(buffer);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
    wide.pop_back();
  }
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

std::string windows_error_text(DWORD code) {
  if (HRESULT_SEVERITY(code) == SEVERITY_ERROR && HRESULT_FACILITY(code) == FACILITY_WIN32) {
    code = HRESULT_CODE(code);
  }
  std::string text = system_message(code);
  if (text.empty()) text = "Unknown error";
  if (HRESULT_SEVERITY(code) == SEVERITY_ERROR) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
    return text + " (os error " + number + ")";
  }
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::string os_error_text(const std::error_code& code) {
  if (code.category() == std::system_category()) {
    return windows_error_text(static_cast<DWORD>(code.value()));
  }
  return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

}  // namespace velto
