// velto-install-helper.exe: what the Windows installer and uninstaller (packaging/windows) ask of
// the system beyond NSIS's own commands. They unpack it into their temporary folder and run it
// through nsExec, which shows no console and reads what it prints; it is never installed.
//
//   velto-install-helper path-add FOLDER         FOLDER on the user's PATH (once)
//   velto-install-helper path-remove FOLDER      FOLDER's entries off the user's PATH
//   velto-install-helper running FOLDER          Velto's programs running from FOLDER, one a line
//   velto-install-helper stop FOLDER             close those, or end them, and wait until they have
//   velto-install-helper shortcut-id LNK ID      give the shortcut LNK the AppUserModelID ID
//
// Exit code 0 when done, 1 with the reason printed when not, 2 for a wrong command line. Output
// is UTF-16 with a byte order mark, which nsExec recognises whatever the system's code page; the
// PATH is handled as UTF-16 from the registry to the registry, so that no length or character of
// it passes through NSIS, whose strings Debian's build limits to 1,024 characters.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "install/running_programs.hpp"
#include "install/shortcut.hpp"
#include "install/user_path.hpp"

namespace {

using velto::Status;

void print(std::wstring_view text) {
  static bool started = false;
  std::wstring out;
  if (!started) out += L'\xFEFF';
  started = true;
  out += text;
  out += L"\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(),
            static_cast<DWORD>(out.size() * sizeof(wchar_t)), &written, nullptr);
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

int outcome(const Status& status) {
  if (status) return 0;
  print(wide(status.error()));
  return 1;
}

int running(const std::wstring& folder) {
  const auto programs = velto::install::velto_programs_running_in(folder);
  if (!programs) return outcome(programs.failure());
  for (const velto::install::RunningProgram& program : programs.value()) {
    const std::size_t slash = program.path.find_last_of(L"\\/");
    print(program.path.substr(slash + 1) + L" (process " + std::to_wstring(program.process_id) +
          L")");
  }
  return 0;
}

int stop(const std::wstring& folder) {
  const auto programs = velto::install::velto_programs_running_in(folder);
  if (!programs) return outcome(programs.failure());
  // Long enough for a window to close and its web view to write what it keeps.
  return outcome(velto::install::end_programs(programs.value(), std::chrono::seconds(5)));
}

int usage() {
  print(
      L"usage: velto-install-helper path-add FOLDER | path-remove FOLDER | running FOLDER | "
      L"stop FOLDER | shortcut-id SHORTCUT ID");
  return 2;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::vector<std::wstring> args(arguments + (count > 0 ? 1 : 0), arguments + count);
  LocalFree(arguments);
  if (args.size() == 2 && !args[1].empty()) {
    const std::wstring& command = args[0];
    const std::wstring& folder = args[1];
    if (command == L"path-add") return outcome(velto::install::add_to_user_path(folder));
    if (command == L"path-remove") return outcome(velto::install::remove_from_user_path(folder));
    if (command == L"running") return running(folder);
    if (command == L"stop") return stop(folder);
  }
  if (args.size() == 3 && args[0] == L"shortcut-id" && !args[1].empty() && !args[2].empty()) {
    return outcome(velto::install::set_shortcut_app_id(args[1], args[2]));
  }
  return usage();
}
