// The Windows launchers starting real processes: copies of the recording fake program stand in
// for the editor, wt.exe and powershell.exe, and each says what command line and arguments it
// got. The search for a bare name looks in Velto's own folder and the system folders before
// PATH, so a fake on PATH is only found where the system has no program of that name.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "launch/editor.hpp"
#include "launch/terminal.hpp"
#include "launch/windows_console.hpp"
#include "support/environment.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using velto::testing::read_json_lines;
using velto::testing::set_environment;
using velto::testing::TemporaryFolder;
using velto::testing::write_bytes;

// Where velto_tests.exe itself lies: the first folder of the search.
fs::path application_folder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
}

struct LaunchRecord {
  std::string path;
  std::string name;
  std::string command_line;
  Strings argv;        // as the C runtime split the command line, program first
  Strings shell_argv;  // as CommandLineToArgvW split it
  std::string cwd;

  Strings arguments() const { return Strings(argv.begin() + (argv.empty() ? 0 : 1), argv.end()); }
};

class WindowsLaunchers : public ::testing::Test {
 protected:
  WindowsLaunchers() : saved_path_(environment_text("PATH")) {
    fs::create_directories(bin());
    set_environment("VELTO_FAKE_RECORD", path_to_utf8(record_file()));
    // Only the test's own folder: Wine's and Windows' own powershell.exe live in a folder that
    // is on PATH, never in the system folder itself.
    set_environment("PATH", path_to_utf8(bin()));
    // A wt.exe left in the application folder by an interrupted run would hide the fallback.
    std::error_code ignored;
    fs::remove(application_folder() / "wt.exe", ignored);
  }
  ~WindowsLaunchers() override {
    set_environment("PATH", saved_path_);
    set_environment("VELTO_FAKE_RECORD", std::nullopt);
    for (const fs::path& file : placed_) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }

  fs::path bin() const { return folder_.path() / "bin"; }
  fs::path record_file() const { return folder_.path() / "record.jsonl"; }

  // The fake program as `where`/`name` (the test's bin folder unless given).
  fs::path install(const fs::path& name, const fs::path& where = {}) {
    const fs::path folder = where.empty() ? bin() : where;
    fs::create_directories(folder);
    const fs::path target = folder / name;
    fs::copy_file(testing::fake_program(), target, fs::copy_options::overwrite_existing);
    if (folder == application_folder()) placed_.push_back(target);
    return target;
  }

  // A file by the name of a program that is not one.
  fs::path install_broken(const fs::path& name) {
    const fs::path target = bin() / name;
    write_bytes(target, "not a program\r\n");
    return target;
  }

  // The children run on their own: wait until `count` of them have written their record.
  std::vector<LaunchRecord> wait_for_records(std::size_t count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::vector<LaunchRecord> records = read_records();
      if (records.size() >= count || std::chrono::steady_clock::now() > until) return records;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The one record a launch leaves, after which the file is emptied for the next launch.
  LaunchRecord take_record() {
    const std::vector<LaunchRecord> records = wait_for_records(1);
    fs::remove(record_file());
    if (records.size() != 1) {
      ADD_FAILURE() << records.size() << " records instead of one";
      return {};
    }
    const LaunchRecord& record = records.front();
    EXPECT_EQ(record.argv, record.shell_argv) << record.command_line;
    return record;
  }

 private:
  std::vector<LaunchRecord> read_records() const {
    std::vector<LaunchRecord> records;
    for (const nlohmann::json& line : read_json_lines(record_file())) {
      records.push_back({line["path"], line["name"], line["command_line"], line["argv"],
                         line["shell_argv"], line["cwd"]});
    }
    return records;
  }

  TemporaryFolder folder_;
  std::optional<std::string> saved_path_;
  std::vector<fs::path> placed_;
};

// What CreateProcessW reports, as the launchers word it.
std::string os_error_suffix(DWORD error) {
  return "(os error " + std::to_string(error) + ")";
}

TEST_F(WindowsLaunchers, EditorGetsEveryArgumentExactly) {
  install("code.exe");
  const fs::path spaced =
      install(path_from_utf8("editor ünï.exe"), bin() / "Program Files" / "My Editor");
  struct Case {
    std::string command;
    Strings args;
    std::string path;
    std::string name;
    Strings arguments;
  };
  const std::string folder = "D:\\work\\my app";
  const std::vector<Case> cases = {
      {"code", {"--new-window", "{path}"}, folder, "code.exe", {"--new-window", folder}},
      {"code.exe",
       {"--folder={path}", "{path}"},
       folder,
       "code.exe",
       {"--folder=" + folder, folder}},
      {"code", {}, folder, "code.exe", {}},
      {"code",
       {"", "{path}", "{path}\\", "\"{path}\"", "a {path} b", ""},
       "C:\\Users\\Zoë\\项目 \"x\"\\",
       "code.exe",
       {"", "C:\\Users\\Zoë\\项目 \"x\"\\", "C:\\Users\\Zoë\\项目 \"x\"\\\\",
        "\"C:\\Users\\Zoë\\项目 \"x\"\\\"", "a C:\\Users\\Zoë\\项目 \"x\"\\ b", ""}},
      {"code",
       {"say \"hi\"", "\\\"", "a\\\\\"b", "tab\there", "trailing\\", "a;b&c|d<e>f^g", "%PATH%",
        "'single'", "{PATH}", "{path"},
       folder,
       "code.exe",
       {"say \"hi\"", "\\\"", "a\\\\\"b", "tab\there", "trailing\\", "a;b&c|d<e>f^g", "%PATH%",
        "'single'", "{PATH}", "{path"}},
      {path_to_utf8(spaced), {"{path}"}, folder, "editor ünï.exe", {folder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.path);
    const Status status = open_in_editor(c.command, c.args, c.path);
    ASSERT_TRUE(status) << status.error();
    const LaunchRecord record = take_record();
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.arguments(), c.arguments) << record.command_line;
    // No folder is given to the child: it starts where Velto runs.
    EXPECT_EQ(path_from_utf8(record.cwd), fs::current_path());
  }
}

TEST_F(WindowsLaunchers, EditorThatCannotStartIsReportedWithTheSystemsReason) {
  install("code.exe");
  const fs::path broken = install_broken("broken.exe");
  struct Case {
    std::string command;
    std::string starts;  // the error begins with this
    std::string ends;    // and ends with this
  };
  const std::vector<Case> cases = {
      {"no-such-editor", "无法启动编辑器: program not found", "program not found"},
      // Blanks around a name are kept, so " code" names no program.
      {" code", "无法启动编辑器: program not found", "program not found"},
      {path_to_utf8(bin() / "missing.exe"),
       "无法启动编辑器: ", os_error_suffix(ERROR_FILE_NOT_FOUND)},
      {path_to_utf8(broken), "无法启动编辑器: ", os_error_suffix(ERROR_BAD_EXE_FORMAT)},
      {"broken", "无法启动编辑器: ", os_error_suffix(ERROR_BAD_EXE_FORMAT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Status status = open_in_editor(c.command, {"{path}"}, "D:\\work");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with(c.starts)) << status.error();
    EXPECT_TRUE(status.error().ends_with(c.ends)) << status.error();
  }
}

// A folder and a command with the characters a shell would act on: each still arrives as one
// argument, exactly.
const std::string kDir = "C:\\Users\\Bob's work & play; 2\\ünï 项目\\";
const std::string kCommand = "echo \"a & b; c\" 'c' & dir \"C:\\x y\\\" ^| more ^; npm run dev";
// The same as wt.exe must get them, each ';' written '\;' so that Windows Terminal opens one tab.
const std::string kTabDir = "C:\\Users\\Bob's work & play\\; 2\\ünï 项目\\";
const std::string kTabCommand =
    "echo \"a & b\\; c\" 'c' & dir \"C:\\x y\\\" ^| more ^\\; npm run dev";

TEST_F(WindowsLaunchers, WindowsTerminalOnPathOrBesideVeltoGetsTheTabsArguments) {
  const std::vector<std::pair<std::string, Strings>> cases = {
      {"cmd", {"-d", kTabDir, "cmd.exe", "/K", kTabCommand}},
      {" PowerShell ",
       {"-d", kTabDir, "powershell.exe", "-NoExit", "-NoProfile", "-ExecutionPolicy", "Bypass",
        "-Command", kTabCommand}},
  };
  install("wt.exe");
  install("powershell.exe");
  for (const auto& [kind, arguments] : cases) {
    SCOPED_TRACE(kind);
    const Status status = run_in_terminal({kind, ""}, kDir, kCommand);
    ASSERT_TRUE(status) << status.error();
    const LaunchRecord record = take_record();
    EXPECT_EQ(path_from_utf8(record.path), bin() / "wt.exe");
    EXPECT_EQ(record.arguments(), arguments) << record.command_line;
  }

  // Velto's own folder comes before PATH.
  const fs::path beside = install("wt.exe", application_folder());
  ASSERT_TRUE(run_in_terminal({"cmd", ""}, kDir, kCommand));
  const LaunchRecord record = take_record();
  EXPECT_EQ(path_from_utf8(record.path), beside);
  EXPECT_EQ(record.arguments(), cases.front().second);
}

TEST_F(WindowsLaunchers, WithoutWindowsTerminalPowerShellOpensTheConsole) {
  install("powershell.exe");
  ASSERT_TRUE(run_in_terminal({"powershell", ""}, kDir, kCommand));
  const LaunchRecord record = take_record();
  EXPECT_EQ(path_from_utf8(record.path), bin() / "powershell.exe");
  EXPECT_EQ(record.arguments(),
            (Strings{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                     console_fallback_script(WindowsShell::powershell, kDir, kCommand)}))
      << record.command_line;
}

TEST_F(WindowsLaunchers, WithoutWindowsTerminalTheCommandPromptRunsPowerShellThroughCmd) {
  // cmd.exe is the system's own, found in the system folder before PATH; it finds the fake
  // powershell.exe on PATH and hands it the rest of its command line. It also puts in the values
  // of %NAME% there, which the Command Prompt it opens would do anyway; the command has none.
  install("powershell.exe");
  ASSERT_TRUE(run_in_terminal({"cmd", ""}, kDir, kCommand));
  const LaunchRecord record = take_record();
  EXPECT_EQ(record.name, "powershell.exe");
  EXPECT_EQ(record.arguments(),
            (Strings{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                     console_fallback_script(WindowsShell::command_prompt, kDir, kCommand)}))
      << record.command_line;
}

TEST_F(WindowsLaunchers, TerminalThatCannotStartIsReportedWithTheSystemsReason) {
  struct Case {
    std::string kind;
    Strings broken;      // files by a program's name that are not programs
    std::string starts;  // the error begins with this
    std::string ends;    // and ends with this
  };
  const std::vector<Case> cases = {
      {"cmd", {"wt.exe"}, "无法打开 Windows Terminal: ", os_error_suffix(ERROR_BAD_EXE_FORMAT)},
      {"powershell",
       {"wt.exe"},
       "无法打开 Windows Terminal: ",
       os_error_suffix(ERROR_BAD_EXE_FORMAT)},
      {"powershell",
       {"powershell.exe"},
       "无法打开 PowerShell: ",
       os_error_suffix(ERROR_BAD_EXE_FORMAT)},
      {"powershell", {}, "无法打开 PowerShell: program not found", "program not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.broken.size()));
    std::error_code ignored;
    fs::remove_all(bin(), ignored);
    fs::create_directories(bin());
    for (const std::string& name : c.broken)
      install_broken(name);
    const Status status = run_in_terminal({c.kind, ""}, kDir, kCommand);
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with(c.starts)) << status.error();
    EXPECT_TRUE(status.error().ends_with(c.ends)) << status.error();
  }
}

}  // namespace
}  // namespace velto::launch
