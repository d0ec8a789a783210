/*
 * Converts between the UTF-8 text used by callers and the UTF-16 of Windows, for environment
 * variables and for the command line. Each conversion runs twice, first to learn the size and then
 * to fill a buffer of that size.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "support/environment.hpp"

namespace velto {

std::optional<std::string> environment_text(std::string_view name) {
  const int wide_name_size =
      MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide_name(static_cast<std::size_t>(wide_name_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide_name.data(),
                      wide_name_size);
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  // Lone surrogates have no UTF-8 form: such a value is not Unicode text.
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating NUL, so an empty text gives 1 and 0 can only mean failure.
  if (size <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value, -1, text.data(), size, nullptr,
                      nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> texts;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    // Without WC_ERR_INVALID_CHARS a lone surrogate becomes a replacement character, so the
    // argument keeps its place in the list.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
    // At least one character, so that pop_back below has something to remove.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    texts.push_back(std::move(text));
  }
  LocalFree(arguments);
  return texts;
}

}  // namespace velto
