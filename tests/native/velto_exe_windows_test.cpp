// velto.exe itself under Windows: its command-line forms, the configuration folder in the
// roaming application data folder, agents over standard input/output and over loopback HTTP.
// Asio's socket headers must come before windows.h.
#include "http_client.hpp"

#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "http_client.hpp"
#include "launch/windows_command_line.hpp"
#include "program_run.hpp"
#include "shell/window_size.hpp"
#include "support/environment.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

std::wstring wide(const std::string& text) {
  return path_from_utf8(text).wstring();
}

// A handle closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// velto.exe started with its standard streams on pipes of the test's.
class VeltoProcess {
 public:
  explicit VeltoProcess(const std::vector<std::string>& args,
                        const std::string& program = testing::velto_binary()) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle child_in, child_out, child_err;
    if (!CreatePipe(child_in.out(), input_.out(), &inheritable, 0) ||
        !CreatePipe(output_.out(), child_out.out(), &inheritable, 0) ||
        !CreatePipe(error_.out(), child_err.out(), &inheritable, 0)) {
      return;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(error_.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in.get();
    startup.hStdOutput = child_out.get();
    startup.hStdError = child_err.get();
    std::wstring line = wide(launch::windows_command_line(program, args));
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &info)) {
      *process_.out() = info.hProcess;
      CloseHandle(info.hThread);
    }
  }
  ~VeltoProcess() {
    if (process_.get() != nullptr && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), 10'000);
    }
  }

  bool started() const { return process_.get() != nullptr; }

  void write(const std::string& text) {
    DWORD written = 0;
    WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void close_input() { input_.reset(); }

  // Up to and without the next line end of the program's output; empty at its end.
  std::string read_line() {
    std::string line;
    char c = 0;
    DWORD count = 0;
    while (ReadFile(output_.get(), &c, 1, &count, nullptr) && count == 1 && c != '\n') {
      if (c != '\r') line += c;
    }
    return line;
  }

  // Waits for the end; the exit code and all that is left of the output and error output.
  testing::ProgramOutcome finish() {
    close_input();
    testing::ProgramOutcome outcome;
    // The error output goes to a thread: a program that fills one pipe while the test waits on
    // the other would never end.
    std::thread error_reader([&] { outcome.err = drain(error_.get()); });
    outcome.out = drain(output_.get());
    error_reader.join();
    WaitForSingleObject(process_.get(), 30'000);
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    outcome.exit_code = static_cast<int>(code);
    return outcome;
  }

 private:
  static std::string drain(HANDLE handle) {
    std::string text;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) && count > 0)
      text.append(buffer, count);
    return text;
  }

  Handle input_, output_, error_, process_;
};

testing::ProgramOutcome run_velto(const std::vector<std::string>& args,
                                  const std::string& program = testing::velto_binary()) {
  VeltoProcess velto(args, program);
  EXPECT_TRUE(velto.started()) << "velto.exe did not start";
  if (!velto.started()) return {};
  return velto.finish();
}

TEST(VeltoExe, VersionAndHelp) {
  const testing::ProgramOutcome version = run_velto({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, VELTO_VERSION "\n");

  const testing::ProgramOutcome help = run_velto({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* form : {"velto invoke", "velto --headless", "velto mcp", "velto run"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
}

// Wine has no WebView2 runtime, as a Windows without one: the window says so and where to get
// it, and the command line is unaffected (the other tests here run the same program). A folder
// without the window module, or without WebView2's loader beside it, fails with its own reason
// and never stops the process before main.
TEST(VeltoExe, WindowWithoutItsRuntimeOrItsFilesSaysWhyAndExitsWithOne) {
  // The message box would wait for a click nobody makes.
  SetEnvironmentVariableW(L"VELTO_TEST_NO_MESSAGE_BOX", L"1");
  const fs::path built = path_from_utf8(testing::velto_binary()).parent_path();
  testing::TemporaryFolder temp;
  const auto copy_of = [&](const char* name, std::initializer_list<const char*> files) {
    const fs::path folder = temp.path() / name;
    fs::create_directories(folder);
    for (const char* file : files)
      fs::copy_file(built / file, folder / file);
    return path_to_utf8(folder / "velto.exe");
  };
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string program_only = copy_of("program-only", {"velto.exe"});
  const std::string no_loader = copy_of("no-loader", {"velto.exe", "velto_window.dll"});
  const std::string no_runtime =
      "velto: cannot open a window: the Microsoft Edge WebView2 Runtime is not installed; install "
      "it from https://developer.microsoft.com/microsoft-edge/webview2/ (`velto --headless` and "
      "`velto invoke` work without it)\n";
  const Case cases[] = {
      {testing::velto_binary(), {}, no_runtime},
      {testing::velto_binary(), {"--automation"}, no_runtime},
      {program_only,
       {},
       "velto: cannot open a window: the window module velto_window.dll is not installed (looked "
       "for " +
           path_to_utf8(path_from_utf8(program_only).parent_path() / "velto_window.dll") +
           "); `velto --headless` and `velto invoke` work without it\n"},
      {no_loader,
       {},
       "velto: cannot open a window: loading " +
           path_to_utf8(path_from_utf8(no_loader).parent_path() / "velto_window.dll") +
           " failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const testing::ProgramOutcome window = run_velto(c.args, c.program);
    EXPECT_EQ(window.exit_code, 1);
    EXPECT_EQ(window.out, "");
    if (c.error.ends_with('\n')) {
      EXPECT_EQ(window.err, c.error);
    } else {
      EXPECT_TRUE(window.err.starts_with(c.error)) << window.err;
      EXPECT_NE(window.err.find("(os error "), std::string::npos) << window.err;
    }
  }
  // The command line still runs from the folder whose window cannot open.
  EXPECT_EQ(run_velto({"--version"}, no_loader).out, VELTO_VERSION "\n");
}

// Waits, checking every 50 ms, for at most 10 seconds.
template <typename Done>
bool eventually(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::string text = testing::read_bytes(file);
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// One Velto window per session, as on Linux. WebView2 cannot start here, so the first Velto
// runs in the test mode that makes its window without the web view and logs what it is asked;
// the later starts are the real programs, as the Start menu and a shell start them.
TEST(VeltoExe, LaterStartsHandTheirRequestToTheSessionsWindowAndExit) {
  SetEnvironmentVariableW(L"VELTO_TEST_NO_MESSAGE_BOX", L"1");
  testing::TemporaryFolder temp;
  const fs::path log = temp.path() / "window.log";
  SetEnvironmentVariableW(L"VELTO_TEST_WITHOUT_WEB_VIEW", log.c_str());
  const std::string window_starter =
      path_to_utf8(path_from_utf8(testing::velto_binary()).parent_path() / "velto-window.exe");

  VeltoProcess first({});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 1; }));
  EXPECT_EQ(lines_of(log), std::vector<std::string>{"opened"});

  // Titled for Alt+Tab and Narrator, and fitted to the 1366 x 768 screen (scripts/test-windows):
  // 1400 x 860 logical pixels would not fit.
  HWND window = FindWindowW(L"VeltoWindow", nullptr);
  ASSERT_NE(window, nullptr);
  wchar_t title[16] = {};
  GetWindowTextW(window, title, 16);
  EXPECT_STREQ(title, L"Velto");
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const UINT dpi = GetDpiForWindow(window);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  const RECT& work = monitor.rcWork;
  const shell::WindowSizes expected =
      shell::fit_to_work_area({work.right - work.left, work.bottom - work.top}, dpi,
                              {frame.right - frame.left, frame.bottom - frame.top});
  EXPECT_LT(expected.inner.width, 1400);
  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  EXPECT_EQ(client.right - client.left, expected.inner.width);
  EXPECT_EQ(client.bottom - client.top, expected.inner.height);
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);

  struct Case {
    std::string program;
    std::vector<std::string> args;
    const char* asked;
  };
  const Case later[] = {
      {testing::velto_binary(), {}, "raised"},
      {testing::velto_binary(), {"--palette"}, "palette"},
      {window_starter, {}, "raised"},
      {window_starter, {"--palette"}, "palette"},
  };
  std::vector<std::string> expected_log = {"opened"};
  for (const Case& c : later) {
    SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args[0]));
    const testing::ProgramOutcome outcome = run_velto(c.args, c.program);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    expected_log.push_back(c.asked);
    EXPECT_TRUE(eventually([&] { return lines_of(log) == expected_log; }))
        << testing::read_bytes(log);
  }

  // Test windows and the check run beside it: here they go as far as Wine's missing runtime.
  const char* runtime =
      "the Microsoft Edge WebView2 Runtime is not installed; install it from "
      "https://developer.microsoft.com/microsoft-edge/webview2/ (`velto --headless` and "
      "`velto invoke` work without it)\n";
  const testing::ProgramOutcome automation = run_velto({"--automation"});
  EXPECT_EQ(automation.exit_code, 1);
  EXPECT_EQ(automation.err, std::string("velto: cannot open a window: ") + runtime);
  const testing::ProgramOutcome check = run_velto({"--check-window"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, std::string("velto: the window check failed at engine: ") + runtime);
  EXPECT_EQ(lines_of(log), expected_log);

  // Closing the window ends the first Velto; the next start is the session's Velto itself.
  PostMessageW(window, WM_CLOSE, 0, 0);
  const testing::ProgramOutcome closed = first.finish();
  EXPECT_EQ(closed.exit_code, 0) << closed.err;
  fs::remove(log);
  VeltoProcess next({"--palette"});
  EXPECT_TRUE(eventually([&] { return lines_of(log) == std::vector<std::string>{"opened"}; }))
      << testing::read_bytes(log);
  PostMessageW(FindWindowW(L"VeltoWindow", nullptr), WM_CLOSE, 0, 0);
  EXPECT_EQ(next.finish().exit_code, 0);
  SetEnvironmentVariableW(L"VELTO_TEST_WITHOUT_WEB_VIEW", nullptr);
}

// Arguments reach velto.exe as UTF-16; the program must read them as such, not in the ANSI code
// page, or a folder named in Chinese is another folder.
TEST(VeltoExe, InvokeTakesArgumentsInAnyScript) {
  testing::TemporaryFolder temp;
  const fs::path folder = temp.path() / path_from_utf8("项目 β");
  fs::create_directories(folder);
  const std::string path = path_to_utf8(folder);
  const testing::ProgramOutcome outcome =
      run_velto({"invoke", "filter_dirs", nlohmann::json{{"paths", {path}}}.dump()});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, R"([{"path":)" + nlohmann::json(path).dump() +
                             R"(,"name":"项目 β"}])"
                             "\n");
}

// Agent clients find `velto` on PATH, not beside the window: the set-up names `velto` only when
// that finds this installation's velto.exe, else its full path (JSON-escaped backslashes).
TEST(VeltoExe, AgentSetUpNamesVeltoOnlyWhenPathFindsThisProgram) {
  testing::TemporaryFolder temp;
  const fs::path installed = temp.path() / "Programs" / path_from_utf8("Velto ü");
  const fs::path other = temp.path() / "other";
  const fs::path empty = temp.path() / "empty";
  for (const fs::path& folder : {installed, other, empty})
    fs::create_directories(folder);
  fs::copy_file(testing::velto_binary(), installed / "velto.exe");
  fs::copy_file(testing::fake_program(), other / "velto.exe");
  const std::string program = path_to_utf8(installed / "velto.exe");
  const std::optional<std::string> saved = environment_text("PATH");
  struct Case {
    std::string path;
    std::string command;
  };
  const Case cases[] = {
      {path_to_utf8(empty), program},
      {path_to_utf8(empty) + ";" + path_to_utf8(installed) + "\\", "velto"},
      {"\"" + path_to_utf8(installed) + "\";" + path_to_utf8(other), "velto"},
      {path_to_utf8(other) + ";" + path_to_utf8(installed), program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::set_environment("PATH", c.path);
    const testing::ProgramOutcome answer = run_velto({"invoke", "get_mcp_stdio_config"}, program);
    testing::set_environment("PATH", saved);
    EXPECT_EQ(answer.exit_code, 0) << answer.err;
    EXPECT_EQ(answer.out, R"({"mcpServers":{"velto":{"command":)" +
                              nlohmann::json(c.command).dump() +
                              R"(,"args":["mcp"]}}})"
                              "\n");
  }
}

fs::path roaming_app_data() {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
    CoTaskMemFree(folder);
    return {};
  }
  fs::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

// Writes the profile's real configuration: only where the profile is the test's own (the
// fresh Wine prefix scripts/test makes), never a developer's.
TEST(VeltoExe, ConfigurationLivesInTheRoamingAppDataFolder) {
  const char* own = std::getenv("VELTO_TEST_OWN_PROFILE");
  if (own == nullptr || std::string(own) != "1") {
    GTEST_SKIP() << "writes the profile's configuration; set VELTO_TEST_OWN_PROFILE=1 in a "
                    "profile of the test's own";
  }
  const fs::path folder = roaming_app_data() / "com.velto.app";
  ASSERT_FALSE(folder.parent_path().empty());
  fs::remove_all(folder);

  const testing::ProgramOutcome loaded = run_velto({"invoke", "load_config"});
  EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
  EXPECT_NE(loaded.out.find(R"("defaultTerminalId":"cmd")"), std::string::npos) << loaded.out;
  EXPECT_FALSE(fs::exists(folder / "velto.json"));

  const std::string document =
      R"({"projects":[{"id":"p","title":"项目","path":"C:\\work\\项目"}],"terminal":{"kind":"powershell","command":"powershell.exe"}})";
  for (int save = 0; save < 2; ++save) {
    const testing::ProgramOutcome saved =
        run_velto({"invoke", "save_config",
                   nlohmann::json{{"config", nlohmann::json::parse(document)}}.dump()});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
  }
  // Replaced in place: no temporary file left beside it, only the lock every writer takes.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(path_to_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"velto.json", "velto.json.lock"}));
  EXPECT_NE(testing::read_bytes(folder / "velto.json").find("C:\\\\work\\\\项目"),
            std::string::npos);

  testing::TemporaryFolder temp;
  const std::string exported = path_to_utf8(temp.path() / "backup.json");
  const testing::ProgramOutcome exporting =
      run_velto({"invoke", "export_config", nlohmann::json{{"targetPath", exported}}.dump()});
  EXPECT_EQ(exporting.exit_code, 0) << exporting.err;
  EXPECT_EQ(testing::read_bytes(path_from_utf8(exported)),
            testing::read_bytes(folder / "velto.json"));
  fs::remove(folder / "velto.json");
  const testing::ProgramOutcome imported =
      run_velto({"invoke", "import_config", nlohmann::json{{"sourcePath", exported}}.dump()});
  EXPECT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(testing::read_bytes(folder / "velto.json"),
            testing::read_bytes(path_from_utf8(exported)));
  fs::remove_all(folder);
}

TEST(VeltoExe, ServesAgentsOverStandardInputAndOutput) {
  VeltoProcess velto({"mcp"});
  ASSERT_TRUE(velto.started());
  velto.write(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n");
  const nlohmann::json answer = nlohmann::json::parse(velto.read_line());
  EXPECT_EQ(answer["id"], 1);
  EXPECT_TRUE(answer["result"].contains("serverInfo")) << answer.dump();
  const testing::ProgramOutcome ended = velto.finish();
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

TEST(VeltoExe, HeadlessServesAgentsOnLoopback) {
  VeltoProcess velto({"--headless", "--port", "0"});
  ASSERT_TRUE(velto.started());
  const std::string url = velto.read_line();
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:") && url.ends_with("/mcp")) << url;
  const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(17, url.size() - 17 - 4)));
  testing::Client client(port);
  const testing::Reply health = client.exchange(testing::get("/health"));
  EXPECT_EQ(health.status, 200u);
  EXPECT_NE(health.body.find("\"address\":\"localhost:"), std::string::npos) << health.body;
}

}  // namespace
}  // namespace velto
