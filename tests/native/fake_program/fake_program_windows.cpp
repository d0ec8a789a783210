// Stands in for an editor, Windows Terminal or a shell in the Windows launcher tests. It appends
// one JSON line about how it was started to %VELTO_FAKE_RECORD%: the path and file name it runs as,
// its raw command line, its arguments as the C runtime split them and as CommandLineToArgvW split
// them (a child may use either, so a command line is only right when both agree), and its
// current folder. Everything is UTF-8. With %VELTO_FAKE_WINDOW% set it then stands in for Velto's
// window: it shows a top-level window and ends, with exit code 0, once that window is closed, or
// at once with exit code 3 when it cannot make one.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

std::string to_utf8(const wchar_t* text, int length = -1) {
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  if (length < 0 && !narrow.empty()) narrow.pop_back();  // the terminating NUL
  return narrow;
}

std::vector<std::string> to_utf8(int count, wchar_t** texts) {
  std::vector<std::string> narrow;
  for (int i = 0; i < count; ++i)
    narrow.push_back(to_utf8(texts[i]));
  return narrow;
}

std::wstring module_path() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::string current_folder() {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return to_utf8(folder.c_str());
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int run_window() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"VeltoFakeWindow";
  RegisterClassW(&window_class);
  if (CreateWindowExW(0, window_class.lpszClassName, L"Velto", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                      CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr,
                      window_class.hInstance, nullptr) == nullptr) {
    return 3;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t record_path[32768];
  if (GetEnvironmentVariableW(L"VELTO_FAKE_RECORD", record_path, 32768) == 0) return 0;

  const wchar_t* command_line = GetCommandLineW();
  int shell_count = 0;
  wchar_t** shell_argv = CommandLineToArgvW(command_line, &shell_count);
  nlohmann::json record;
  const std::wstring path = module_path();
  record["path"] = to_utf8(path.c_str());
  record["name"] = to_utf8(path.c_str() + path.find_last_of(L"\\/") + 1);
  record["command_line"] = to_utf8(command_line);
  record["argv"] = to_utf8(argc, argv);
  record["shell_argv"] = shell_argv ? to_utf8(shell_count, shell_argv) : std::vector<std::string>();
  record["cwd"] = current_folder();
  LocalFree(shell_argv);

  // One write on a file opened for appending: fakes started side by side never mix their lines.
  const std::string line = record.dump() + "\n";
  const HANDLE file = CreateFileW(record_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  if (GetEnvironmentVariableW(L"VELTO_FAKE_WINDOW", nullptr, 0) != 0) return run_window();
  return 0;
}
