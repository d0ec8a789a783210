/*
 * Finds Velto processes by program name and folder, and ends a given list of them. The search
 * compares folders only after bringing both to one spelling. Ending goes in steps: open a handle
 * to each process, ask the windows to close, wait for those that were asked, then terminate what
 * is left and wait until it has gone. The handles stay open throughout, so every wait and
 * termination concerns the process that was opened.
 */
#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

#include "install/running_programs.hpp"
#include "support/os_error.hpp"

namespace velto::install {
namespace {

std::string last_error_text() {
  return os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// CreateToolhelp32Snapshot reports failure as INVALID_HANDLE_VALUE and OpenProcess as null. Both
// become null here, so callers need a single test.
OwnedHandle owned(HANDLE handle) {
  return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The folder in the spelling Windows gives a process's program: absolute, long names, no
// separator at the end.
std::wstring program_folder_spelling(const std::wstring& folder) {
  std::wstring full(MAX_PATH, L'\0');
  // On success the length leaves out the terminating zero; when the buffer is too small it is the
  // size needed, zero included. A path of 300 characters first answers 301 for the buffer of 260,
  // then 300 for one of 301.
  for (;;) {
    const DWORD length =
        GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return folder;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  std::wstring long_form(full.size() + MAX_PATH, L'\0');
  const DWORD length =
      GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
  // The long form cannot be had for a path that does not exist, for example; the absolute spelling
  // is then kept as it is.
  if (length != 0 && length < long_form.size()) {
    long_form.resize(length);
    full = long_form;
  }
  // Three characters are left alone for a drive root such as C:\, which without its separator
  // would mean the current folder of that drive.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
    full.pop_back();
  return full;
}

std::wstring program_path(HANDLE process) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // Goes in as the room in the buffer and comes back as the length of the path, so it is set
    // again for each try.
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
      path.resize(size);
      return path;
    }
    // The buffer doubles from 260 up to 33280 characters before giving up. The empty answer holds
    // no separator, which makes the caller skip the process.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

struct WindowClosing {
  const std::vector<RunningProgram>* programs;
  std::vector<unsigned long> asked;  // the processes whose windows were asked to close
};

// EnumWindows calls this for each top-level window; returning TRUE keeps it going.
BOOL CALLBACK close_window_of(HWND window, LPARAM l) {
  auto* closing = reinterpret_cast<WindowClosing*>(l);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  const bool ours =
      std::any_of(closing->programs->begin(), closing->programs->end(),
                  [&](const RunningProgram& program) { return program.process_id == process_id; });
  // Hidden windows and windows owned by another, such as dialogs, are passed over.
  if (ours && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
    // Posting does not wait for an answer, so a program that hangs cannot hold up the installer
    // here.
    PostMessageW(window, WM_CLOSE, 0, 0);
    closing->asked.push_back(process_id);
  }
  return TRUE;
}

}  // namespace

Result<std::vector<RunningProgram>> velto_programs_running_in(const std::wstring& folder) {
  const std::wstring own_folder = program_folder_spelling(folder);
  const OwnedHandle snapshot = owned(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return fail("Cannot list the running programs: " + last_error_text());
  std::vector<RunningProgram> programs;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    const std::wstring_view name = entry.szExeFile;
    if (!equal_ignoring_case(name, L"velto.exe") &&
        !equal_ignoring_case(name, L"velto-window.exe")) {
      continue;
    }
    // The calling program may be velto.exe itself and must not end up in a list meant for
    // end_programs.
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    const OwnedHandle process =
        owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    const std::wstring path = program_path(process.get());
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) continue;
    // Only programs directly in the folder match, not those in its subfolders.
    if (!equal_ignoring_case(program_folder_spelling(path.substr(0, slash)), own_folder)) continue;
    programs.push_back({entry.th32ProcessID, path});
  }
  return programs;
}

Status end_programs(const std::vector<RunningProgram>& programs, std::chrono::milliseconds grace) {
  struct Process {
    unsigned long id;
    OwnedHandle handle;
  };
  std::vector<Process> processes;
  for (const RunningProgram& program : programs) {
    OwnedHandle handle = owned(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                           static_cast<DWORD>(program.process_id)));
    // One that cannot be opened any more has ended already, or cannot be ended by this user:
    // the installer then finds its files still in use and says so.
    if (handle) processes.push_back({program.process_id, std::move(handle)});
  }
  // A plain pointer to the list is enough, as EnumWindows returns only after its last callback.
  WindowClosing closing{&programs, {}};
  EnumWindows(close_window_of, reinterpret_cast<LPARAM>(&closing));
  // Only a window gets time to close by itself: a program serving agents has nothing to close.
  const auto until = std::chrono::steady_clock::now() + grace;
  for (const Process& process : processes) {
    if (std::find(closing.asked.begin(), closing.asked.end(), process.id) == closing.asked.end()) {
      continue;
    }
    // All programs share one deadline: with a grace of 5000 ms, if the first takes 3000, the
    // second has 2000 left. Once it has passed, the wait is held at 0, because a negative number
    // would turn into a huge DWORD.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    WaitForSingleObject(process.handle.get(),
                        static_cast<DWORD>(std::max<long long>(left.count(), 0)));
  }
  // The first program that cannot be ended stops the loop, and those after it are left as they
  // are.
  for (const Process& process : processes) {
    // A wait of 0 only asks whether the process has ended.
    if (WaitForSingleObject(process.handle.get(), 0) == WAIT_OBJECT_0) continue;
    // Termination also fails when the process has ended in the meantime, so a failure counts only
    // if it is still running.
    if (!TerminateProcess(process.handle.get(), 1) &&
        WaitForSingleObject(process.handle.get(), 0) != WAIT_OBJECT_0) {
      return fail("Cannot end Velto (process " + std::to_string(process.id) +
                  "): " + last_error_text());
    }
    // Its files are free only once it has gone.
    if (WaitForSingleObject(process.handle.get(), 10000) != WAIT_OBJECT_0) {
      return fail("Velto (process " + std::to_string(process.id) + ") did not end");
    }
  }
  return {};
}

}  // namespace velto::install
