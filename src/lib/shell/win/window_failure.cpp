/*
 * Writes a failure message to stderr and then, unless the environment variable is exactly "1",
 * converts it from UTF-8 and shows it in a message box that blocks until dismissed.
 */
#include "shell/win/window_failure.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velto::shell::win {

void report_window_failure(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  const char* no_box = std::getenv("VELTO_TEST_NO_MESSAGE_BOX");
  if (no_box != nullptr && std::strcmp(no_box, "1") == 0) return;
  std::wstring text;
  // This first call only measures; with the length passed explicitly, the size counts no
  // terminator.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), nullptr, 0);
  text.resize(static_cast<std::size_t>(size));
  MultiByteToWideChar(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), text.data(),
                      size);
  MessageBoxW(nullptr, text.c_str(), L"Velto", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace velto::shell::win
