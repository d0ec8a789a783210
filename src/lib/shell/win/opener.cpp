#include "shell/win/opener.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "launch/openable_address.hpp"
#include "shell/win/com.hpp"
#include "support/os_error.hpp"
#include "support/paths.hpp"

namespace velto::shell::win {
namespace {

// The system's program for a document or address; the last error tells why when it fails.
// Waits for the start to be under way (SEE_MASK_NOASYNC), which is why it runs on a thread of
// its own that ends right after.
bool shell_open(const std::wstring& target) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

std::string last_error_text() {
  return os_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

CommandResult open_address(const std::string& url) {
  if (!shell_open(widen(url))) return fail("无法打开链接: " + last_error_text());
  return JsonText{"null"};
}

CommandResult show_in_explorer(const std::string& path) {
  std::error_code error;
  const std::filesystem::path item = path_from_utf8(path);
  if (path.empty() || !std::filesystem::exists(item, error)) {
    return fail("无法在文件管理器中显示: " + os_error_text(ENOENT));
  }
  const std::wstring absolute = std::filesystem::absolute(item, error).wstring();
  PIDLIST_ABSOLUTE list = nullptr;
  if (SUCCEEDED(SHParseDisplayName(absolute.c_str(), nullptr, &list, 0, nullptr))) {
    const HRESULT shown = SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
    CoTaskMemFree(list);
    if (SUCCEEDED(shown)) return JsonText{"null"};
  }
  // Showing the containing folder is the next best thing.
  if (!shell_open(item.parent_path().wstring())) {
    return fail("无法在文件管理器中显示: " + last_error_text());
  }
  return JsonText{"null"};
}

}  // namespace

void Opener::open_url(const std::string& url, std::shared_ptr<PageReply> reply) const {
  // Refused before anything else sees it, the test stand-in included, so tests see exactly
  // what a real run would hand to the system.
  if (const Status openable = launch::check_openable_address(url); !openable) {
    reply->answer_error(openable.error());
    return;
  }
  if (answer_from_test_stand_in("openUrl", url, *reply)) return;
  off_the_window_thread(std::move(reply), [url] { return open_address(url); });
}

void Opener::reveal(const std::string& path, std::shared_ptr<PageReply> reply) const {
  if (answer_from_test_stand_in("revealItemInDir", path, *reply)) return;
  // Even whether the path exists may take long to learn, on a share that went away.
  off_the_window_thread(std::move(reply), [path] { return show_in_explorer(path); });
}

void Opener::off_the_window_thread(std::shared_ptr<PageReply> reply,
                                   std::function<CommandResult()> work) const {
  std::thread([&queue = queue_, reply = std::move(reply), work = std::move(work)]() mutable {
    CommandResult result = fail("");
    // The shell's calls want COM in a single-threaded apartment, without OLE 1 (ShellExecuteEx's
    // documentation), on this thread as on any other.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    try {
      result = work();
    } catch (const std::exception& error) {
      result = fail(std::string(kUnhandledPageRequest) + error.what());
    }
    if (SUCCEEDED(com)) CoUninitialize();
    // The reply is answered, and released, on the window's thread only.
    queue.post([reply = std::move(reply), result = std::move(result)] { reply->answer(result); });
  }).detach();
}

// Used only by tests, which must not open a browser or Explorer: under automation,
// VELTO_TEST_OPENER_LOG names a file that gets one line per request, "<operation> <argument>",
// instead.
bool Opener::answer_from_test_stand_in(std::string_view operation, const std::string& argument,
                                       PageReply& reply) const {
  if (!automation_) return false;
  const char* log = std::getenv("VELTO_TEST_OPENER_LOG");
  if (log == nullptr) return false;
  std::ofstream(path_from_utf8(log), std::ios::app) << operation << ' ' << argument << '\n';
  reply.answer_json("null");
  return true;
}

}  // namespace velto::shell::win
