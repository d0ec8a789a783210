/*
 * Converts text between UTF-8 and UTF-16 and turns COM strings and error codes into UTF-8. Each
 * conversion calls Windows twice, first to measure and then to fill; lengths are passed
 * explicitly, so no terminator is counted.
 */
#include "shell/win/com.hpp"

#include <system_error>

#include "support/os_error.hpp"

namespace velto::shell::win {

std::wstring widen(std::string_view text) {
  // Windows rejects a zero length, so empty text returns early.
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

bool narrow(std::wstring_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // The flag makes an unpaired surrogate fail with size 0 instead of being replaced.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size == 0) return false;
  out.resize(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  return true;
}

std::string take_string(LPWSTR text) {
  std::string out;
  // Null and unconvertible text both give an empty string.
  if (text != nullptr) {
    narrow(text, out);
    CoTaskMemFree(text);
  }
  return out;
}

std::string hresult_text(HRESULT result) {
  return os_error_text(std::error_code(static_cast<int>(result), std::system_category()));
}

}  // namespace velto::shell::win
