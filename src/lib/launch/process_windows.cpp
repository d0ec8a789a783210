#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "launch/process.hpp"
#include "launch/windows_command_line.hpp"
#include "support/os_error.hpp"

namespace velto::launch {
namespace {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

std::string system_message(DWORD error) {
  return os_error_text(std::error_code(static_cast<int>(error), std::system_category()));
}

std::string application_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : to_utf8(path.substr(0, slash));
}

template <class Query>
std::string folder_from(Query query) {
  wchar_t buffer[MAX_PATH];
  const UINT length = query(buffer, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string()
                                           : to_utf8(std::wstring_view(buffer, length));
}

std::wstring environment_path() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> find_program(const std::string& program) {
  if (!is_bare_windows_name(program)) {
    if (is_file(program)) return program;
    return std::nullopt;
  }
  const std::vector<std::string> folders =
      windows_search_folders(application_folder(), folder_from(GetSystemDirectoryW),
                             folder_from(GetWindowsDirectoryW), to_utf8(environment_path()));
  for (const std::string& candidate : windows_program_candidates(program, folders)) {
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

StartResult start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  // A quote would end the program's name early in the command line and let the rest pick the
  // program; no file name holds one.
  if (program.find('"') != std::string::npos) {
    return StartResult::failed(system_message(ERROR_INVALID_NAME));
  }
  // A NUL would end the command line early: a different argument list than was asked for.
  const auto contains_nul = [](const std::string& text) {
    return text.find('\0') != std::string::npos;
  };
  if (contains_nul(program) || std::any_of(arguments.begin(), arguments.end(), contains_nul)) {
    return StartResult::failed(system_message(ERROR_INVALID_PARAMETER));
  }
  std::wstring application;
  if (is_bare_windows_name(program)) {
    const std::optional<std::string> found = find_program(program);
    if (!found) return StartResult::not_found(kProgramNotFound);
    application = to_wide(*found);
  }
  std::string line = windows_command_line(program, arguments);
  if (is_command_prompt(program)) line = command_prompt_command_line(line);
  std::wstring command_line = to_wide(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No creation flags and no folder: a console program gets a console of its own, and the
  // child starts where Velto runs, with Velto's environment. No handle is inherited, so the
  // child never holds Velto's standard streams (a pipe a caller of `velto invoke` reads until it
  // closes); standard handles of NUL would need inheritance and would cut a console program
  // off from the console it opens.
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), command_line.data(),
                      nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    const std::string message = system_message(error);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return StartResult::not_found(message);
    }
    return StartResult::failed(message);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return StartResult::started();
}

}  // namespace velto::launch
