// What the installer's helper does to the system, under Windows: the user's PATH in the registry,
// Velto's programs running from the install folder, the Start-menu shortcut's identity.
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install/path_list.hpp"
#include "install/running_programs.hpp"
#include "install/shortcut.hpp"
#include "install/user_path.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto::install {
namespace {

namespace fs = std::filesystem;

// Comparing two of these compares the registry type as well as the text, so a PATH that silently
// changed type fails a test.
struct StoredValue {
  DWORD type = 0;
  std::wstring text;
  bool operator==(const StoredValue&) const = default;
};

// The user's PATH exactly as stored, or none when the value does not exist.
std::optional<StoredValue> stored_path() {
  DWORD type = 0;
  DWORD size = 0;
  // The first call just asks for the type and the size in bytes. RRF_NOEXPAND keeps references
  // such as %SystemRoot% as written; expanded text would hide whether they survived.
  if (RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path", RRF_RT_ANY | RRF_NOEXPAND, &type,
                   nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path", RRF_RT_ANY | RRF_NOEXPAND, &type,
               text.data(), &size);
  text.resize(size / sizeof(wchar_t));
  // The size read includes the terminating NUL, which would otherwise make the text differ from
  // the expected one.
  while (!text.empty() && text.back() == L'\0')
    text.pop_back();
  return StoredValue{type, text};
}

// Writes the value directly, without the code under test. None deletes the value, so an absent
// PATH can be set up and also restored.
void store_path(const std::optional<StoredValue>& value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  if (value) {
    RegSetValueExW(key, L"Path", 0, value->type, reinterpret_cast<const BYTE*>(value->text.c_str()),
                   static_cast<DWORD>((value->text.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"Path");
  }
  RegCloseKey(key);
}

// Each case starts from a PATH of its own; the one the prefix had comes back at the end.
class UserPath : public ::testing::Test {
 protected:
  // The constructor runs before the test body and the destructor even after a failed ASSERT, so
  // the saved value is written back in either case.
  UserPath() : saved_(stored_path()) {}
  ~UserPath() override { store_path(saved_); }

 private:
  std::optional<StoredValue> saved_;
};

const std::wstring kFolder = L"C:\\Users\\Zoë\\AppData\\Local\\Programs\\Velto";

TEST_F(UserPath, AbsentValueIsMadeExpandableAndRemovedAgain) {
  store_path(std::nullopt);
  ASSERT_TRUE(add_to_user_path(kFolder));
  EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, kFolder}));
  // The same folder with a trailing backslash must be recognised as already present.
  ASSERT_TRUE(add_to_user_path(kFolder + L"\\"));
  EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, kFolder}));
  ASSERT_TRUE(remove_from_user_path(kFolder));
  // Once its last entry is gone the value itself must be deleted, not left behind as empty text.
  EXPECT_EQ(stored_path(), std::nullopt);
  // Nothing to remove is no failure.
  EXPECT_TRUE(remove_from_user_path(kFolder));
}

TEST_F(UserPath, LongValueKeepsItsTypeAndEveryCharacter) {
  // The quoted entry holds a semicolon that does not separate, and the doubled semicolon leaves an
  // empty entry. Both must come through unchanged.
  std::wstring value = L"%USERPROFILE%\\AppData\\Local\\Microsoft\\WindowsApps;\"C:\\a;b\";;";
  for (int i = 0; value.size() < 3000; ++i)
    value += L"C:\\Tools\\工具 " + std::to_wstring(i) + L";";
  value += L"%SystemRoot%\\system32";
  // The type must be kept too: turning REG_SZ into REG_EXPAND_SZ would give the percent signs in
  // the text a new meaning.
  for (const DWORD type : {DWORD{REG_EXPAND_SZ}, DWORD{REG_SZ}}) {
    SCOPED_TRACE(type);
    store_path(StoredValue{type, value});
    ASSERT_TRUE(add_to_user_path(kFolder));
    EXPECT_EQ(stored_path(), (StoredValue{type, value + L";" + kFolder}));
    ASSERT_TRUE(add_to_user_path(kFolder));
    EXPECT_EQ(stored_path(), (StoredValue{type, value + L";" + kFolder}));
    ASSERT_TRUE(remove_from_user_path(kFolder));
    EXPECT_EQ(stored_path(), (StoredValue{type, value}));
  }
}

TEST_F(UserPath, AnEntryNamingTheFolderOtherwiseCountsAsVeltos) {
  // Set in this process, because the last spelling below matches the folder only after its
  // variable has been expanded.
  testing::set_environment("VELTO_TEST_PROGRAMS", "C:\\Users\\Zoë\\AppData\\Local\\Programs");
  const std::vector<std::wstring> spellings = {
      L"c:\\users\\ZOË\\appdata\\local\\programs\\velto\\",
      L"C:/Users/Zoë/AppData/Local/Programs/Velto",
      L"\"C:\\Users\\Zoë\\AppData\\Local\\Programs\\Velto\"",
      L"%VELTO_TEST_PROGRAMS%\\Velto",
  };
  for (const std::wstring& spelling : spellings) {
    // C:\\Programs\\Velto ends in the same folder name but is a different folder, so it must
    // survive the removal, as must the order of the rest.
    const std::wstring value = L"C:\\a;" + spelling + L";C:\\Programs\\Velto;C:\\b";
    store_path(StoredValue{REG_EXPAND_SZ, value});
    ASSERT_TRUE(add_to_user_path(kFolder));
    EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, value})) << "added twice";
    ASSERT_TRUE(remove_from_user_path(kFolder));
    EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, L"C:\\a;C:\\Programs\\Velto;C:\\b"}));
  }
  testing::set_environment("VELTO_TEST_PROGRAMS", std::nullopt);
}

TEST_F(UserPath, FolderWithASemicolonGoesOnQuoted) {
  store_path(StoredValue{REG_EXPAND_SZ, L"C:\\a"});
  ASSERT_TRUE(add_to_user_path(L"D:\\x;y\\Velto"));
  // Without the quotes the semicolon would split the folder into two entries, D:\\x and y\\Velto.
  // Removal gets the plain folder and must still find the quoted entry.
  EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, L"C:\\a;\"D:\\x;y\\Velto\""}));
  ASSERT_TRUE(remove_from_user_path(L"D:\\x;y\\Velto"));
  EXPECT_EQ(stored_path(), (StoredValue{REG_EXPAND_SZ, L"C:\\a"}));
}

TEST_F(UserPath, ValueThatIsNotTextIsLeftAlone) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  const DWORD number = 7;
  RegSetValueExW(key, L"Path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  // Both calls are made, add first, before the loop looks at either result. The type 4 in the
  // message is REG_DWORD.
  for (const Status& status : {add_to_user_path(kFolder), remove_from_user_path(kFolder)}) {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "The user's PATH is not text (registry type 4); it is left as it is");
  }
  EXPECT_EQ(stored_path()->type, DWORD{REG_DWORD});
}

// A program the test starts, ended at the latest with the test.
class StartedProgram {
 public:
  // The line is taken by value because CreateProcessW may write into the buffer it is given. If
  // the start fails, the process handle stays null and running() is false.
  explicit StartedProgram(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &info)) {
      // Holding this handle keeps the exit code readable after the program has ended, and Windows
      // does not reuse the process ID meanwhile.
      process_ = info.hProcess;
      id_ = info.dwProcessId;
      CloseHandle(info.hThread);
    }
  }
  ~StartedProgram() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 1);
    // TerminateProcess returns before the process is gone. The wait matters because the temporary
    // folder, declared earlier in the tests, is deleted next and cannot lose a program file still
    // in use.
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  DWORD id() const { return id_; }
  bool running() const {
    // A wait of zero milliseconds just asks: a timeout means that the process has not ended.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  DWORD exit_code() const {
    // Also what the caller gets if the code cannot be read, so it is not mistaken for a normal
    // exit.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_, &code);
    return code;
  }

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// velto.exe serving agents with no window, as `velto --headless` does.
std::wstring headless(const fs::path& program) {
  // The quotes keep a folder with a space, such as "Velto 2", in one argument.
  return L"\"" + program.wstring() + L"\" --headless --port 0";
}

std::vector<unsigned long> process_ids(const std::vector<RunningProgram>& programs) {
  std::vector<unsigned long> ids;
  for (const RunningProgram& program : programs)
    ids.push_back(program.process_id);
  return ids;
}

TEST(RunningPrograms, OnlyThoseOfTheFolderAreFoundAndEnded) {
  const testing::TemporaryFolder folder;
  const fs::path installed = folder.path() / "Programs" / "Velto";
  // This name begins with the name of the other folder, so a plain comparison of prefixes would
  // wrongly include its program.
  const fs::path elsewhere = folder.path() / "Programs" / "Velto 2";
  for (const fs::path& where : {installed, elsewhere}) {
    fs::create_directories(where);
    fs::copy_file(testing::velto_binary(), where / "velto.exe");
  }
  const StartedProgram ours(headless(installed / "velto.exe"));
  const StartedProgram other(headless(elsewhere / "velto.exe"));
  ASSERT_TRUE(ours.running());
  ASSERT_TRUE(other.running());

  // A trailing backslash or different letter case names the same folder and must find the same
  // single process.
  for (const std::wstring& spelling : {installed.wstring(), installed.wstring() + L"\\",
                                       (folder.path() / "PROGRAMS" / "velto").wstring()}) {
    const auto found = velto_programs_running_in(spelling);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(process_ids(found.value()), std::vector<unsigned long>{ours.id()});
  }
  const auto found = velto_programs_running_in(installed.wstring());
  ASSERT_TRUE(found);
  // Taken just before the call, to show below that the 30 seconds are an upper limit and are not
  // simply waited out.
  const auto started = std::chrono::steady_clock::now();
  const Status ended = end_programs(found.value(), std::chrono::seconds(30));
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_FALSE(ours.running());
  EXPECT_TRUE(other.running());
  // A program without a window has nothing to close: it is ended without waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  const auto after = velto_programs_running_in(installed.wstring());
  ASSERT_TRUE(after);
  EXPECT_TRUE(after.value().empty());
  // Its files are free again.
  std::error_code removed;
  // Windows refuses to delete the file of a running program, so success here proves that the
  // process is really gone.
  fs::remove(installed / "velto.exe", removed);
  EXPECT_FALSE(removed) << removed.message();
}

// Whether the process shows a top-level window.
bool has_window(DWORD process_id) {
  // EnumWindows takes a plain function pointer, so the lambda cannot capture anything. The ID to
  // look for and the answer travel through its LPARAM instead.
  struct Search {
    DWORD process_id;
    bool found;
  } search{process_id, false};
  EnumWindows(
      [](HWND window, LPARAM l) -> BOOL {
        auto* search = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == search->process_id && IsWindowVisible(window)) search->found = true;
        // TRUE continues the enumeration. Stopping early would make EnumWindows itself return
        // FALSE.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(RunningPrograms, AWindowIsAskedToCloseAndClosesByItself) {
  const testing::TemporaryFolder folder;
  const fs::path window = folder.path() / "velto-window.exe";
  fs::copy_file(testing::fake_program(), window);
  // A child gets a copy of the environment when it starts, so both variables are set before and
  // can be cleared right after. Without the record path the fake program would end at once and
  // show no window.
  testing::set_environment("VELTO_FAKE_RECORD", path_to_utf8(folder.path() / "record.jsonl"));
  testing::set_environment("VELTO_FAKE_WINDOW", "1");
  const StartedProgram started(L"\"" + window.wstring() + L"\"");
  testing::set_environment("VELTO_FAKE_WINDOW", std::nullopt);
  testing::set_environment("VELTO_FAKE_RECORD", std::nullopt);
  // Polls for up to 500 * 20 ms = 10 seconds, and stops sooner when the window shows or the
  // program ends.
  for (int i = 0; i < 500 && started.running() && !has_window(started.id()); ++i)
    Sleep(20);
  // The fake program returns 3 when its window cannot be created. Any other early end falls
  // through to the assertion below and fails.
  if (!started.running() && started.exit_code() == 3) {
    GTEST_SKIP() << "no window can be made here (Wine needs an X server for one); "
                    "scripts/test-windows runs this case under Xvfb";
  }
  ASSERT_TRUE(has_window(started.id())) << "no window";

  const auto found = velto_programs_running_in(folder.path().wstring());
  ASSERT_TRUE(found);
  ASSERT_EQ(process_ids(found.value()), std::vector<unsigned long>{started.id()});
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(end_programs(found.value(), std::chrono::seconds(30)));
  EXPECT_FALSE(started.running());
  // It ended by itself (it is ended with exit code 1), well within the time it was given.
  EXPECT_EQ(started.exit_code(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
}

TEST(Shortcut, IdentityIsWrittenIntoAnExistingShortcutOnly) {
  const testing::TemporaryFolder folder;
  const fs::path shortcut = folder.path() / "Velto.lnk";
  // COM must be initialised on this thread before the shell link is created, and both interfaces
  // are released before it is shut down again.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IShellLinkW* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&link))));
  link->SetPath(fs::path(testing::velto_binary()).c_str());
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  // Saving creates the file that the call under test needs to find.
  ASSERT_TRUE(SUCCEEDED(file->Save(shortcut.c_str(), TRUE)));
  file->Release();
  link->Release();
  CoUninitialize();

  // COM has been shut down on this thread by now, so the function has to manage it by itself.
  const Status set = set_shortcut_app_id(shortcut.wstring(), L"com.velto.app");
  EXPECT_TRUE(set) << set.error();
  EXPECT_TRUE(fs::exists(shortcut));

  const Status missing =
      set_shortcut_app_id((folder.path() / "None.lnk").wstring(), L"com.velto.app");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Cannot give the Start-menu shortcut Velto's identity: "))
      << missing.error();
  // Failed HRESULTs are negative when printed as signed numbers: 0x80070002 would appear as
  // -2147024894, which tells a user nothing.
  EXPECT_EQ(missing.error().find("(os error -"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace velto::install
