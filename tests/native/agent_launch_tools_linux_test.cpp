// Launching from agents: the tools are refused until the user turns them on, run only what the
// user has launched from Velto in that folder, pick the preset, terminal and editor as the card's
// buttons do, and tell the window through the launch record that every Velto process shares.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/config_watch.hpp"
#include "config/launch_record.hpp"
#include "config/store.hpp"
#include "http_client.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "launch_fixture.hpp"
#include "mcp/rpc.hpp"
#include "mcp/server.hpp"
#include "program_run.hpp"
#include "support/file_lock.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// The tests compare this text whole, after the "error: " that call() puts in front, so a change to
// either language half has to be made here too.
constexpr std::string_view kTurnedOff =
    "Launching from agents is turned off in Velto's settings / 已在 Velto 设置中关闭代理启动";
// Expected when the setting is on but the launch record holds no user launch with the same folder
// and the same command.
constexpr std::string_view kNeverLaunched =
    "The user has not launched this command in this project's folder from Velto yet: the user "
    "must launch it once from Velto first / 用户尚未在 Velto 中于此项目文件夹启动过此命令：须由"
    "用户先在 Velto 中启动一次";

// Starts each test from the permitted state: agent launching is on, and project p1 has two
// presets, a fake terminal and two fake editors. Tests alter config in memory, and save() carries
// it to disk, where the tools and other velto processes find it.
class AgentLaunchTest : public testing::LaunchFixture {
 protected:
  AgentLaunchTest() {
    // Only the fixture's bin folder is searched, so a bare name such as no-such-editor cannot
    // resolve to a program installed on the machine.
    environment.set("PATH", bin().string());
    // A TERMINAL value inherited from the session running the tests must not play a part in
    // choosing the terminal.
    environment.unset("TERMINAL");
    environment.set("SHELL", install("fake-shell", folder.path() / "shells").string());
    project = folder.path() / "site";
    fs::create_directories(project);

    terminal = install("my-terminal").string();
    // The list entry picked by default_terminal_id and the single terminal field name the same
    // program here. PickingFailuresAreTheCardsOwnTexts changes only the list entry and expects the
    // error to name it, so the list entry is what decides.
    config.terminals = {{"mine", "Mine", "custom", terminal}};
    config.default_terminal_id = "mine";
    config.terminal = TerminalConfig{"custom", terminal};
    // The two editors differ in their arguments, so a recorded run shows which one was started and
    // that {path} was replaced by the project folder.
    config.editors = {{"e1", "Main", install("main-editor").string(), {"--new-window", "{path}"}},
                      {"e2", "Other", install("other-editor").string(), {"{path}"}}};
    config.default_editor_id = "e1";
    config.mcp.allow_agent_launch = true;
    Project site;
    site.id = "p1";
    site.title = "Site";
    site.path = project.string();
    // The spaces around "npm run dev" are deliberate: the command has to be recorded, matched and
    // run exactly as written. The default is the second preset, so code that simply took the first
    // one would fail.
    site.presets = {{"s1", "Build", "make all"}, {"s2", "Dev", " npm run dev "}};
    site.default_preset_id = "s2";
    config.projects.push_back(site);
  }

  fs::path config_home() const { return folder.path() / "config"; }
  // Programs run by the tests are given config_home() and host is given this folder beneath it.
  // Both must lead to the same launch record, or the processes would not see each other's
  // launches.
  fs::path config_folder() const { return config_home() / "com.velto.app"; }

  void save() {
    fs::create_directories(config_folder());
    testing::write_bytes(config_folder() / "velto.json", document_file_text(config));
  }

  // The tool's value as compact text, or "error: " and its failure text.
  std::string call(std::string_view tool, const Json& arguments) {
    // The tool receives only the host, so changes a test made to config reach it through the file
    // and have to be written before each call.
    save();
    auto text = mcp::call_tool_text(host, tool, arguments);
    return text ? text.value() : "error: " + text.error();
  }

  // What the programs the test started were asked to do: a terminal's name, folder and command
  // (its last arguments but the shell), an editor's name and arguments.
  std::vector<std::vector<std::string>> started(std::size_t count) {
    std::vector<std::vector<std::string>> runs;
    for (const testing::LaunchRecord& record : wait_for_records(count)) {
      const auto& args = record.args;
      // The last argument is the shell, so a list ending in "/x/site", "make all", shell gives
      // "/x/site" and "make all". The size check comes first because size() - 3 on a shorter list
      // would wrap round to a huge index.
      if (record.name == "my-terminal" && args.size() >= 3) {
        runs.push_back({record.name, args[args.size() - 3], args[args.size() - 2]});
      } else {
        std::vector<std::string> run{record.name};
        run.insert(run.end(), args.begin(), args.end());
        runs.push_back(run);
      }
    }
    return runs;
  }

  std::vector<std::vector<std::string>> terminal_run(const std::string& command) const {
    return {{"my-terminal", project.string(), command}};
  }

  fs::path project;
  std::string terminal;
  AppConfig config;
  // The base class is constructed before this member, so folder is already usable when
  // config_folder() is evaluated here.
  testing::FolderHost host{config_folder()};
};

TEST_F(AgentLaunchTest, BothToolsAreRefusedWhileTheSettingIsOff) {
  // Recorded first, so that the refusals below can come only from the setting and not from a
  // missing user launch.
  ASSERT_TRUE(record_user_launch(host, project.string(), " npm run dev "));
  config.mcp.allow_agent_launch = false;
  EXPECT_EQ(call("launch_project", {{"projectId", "p1"}}), "error: " + std::string(kTurnedOff));
  EXPECT_EQ(call("open_project_in_editor", {{"projectId", "p1"}}),
            "error: " + std::string(kTurnedOff));
  // Refused before anything else is looked at.
  EXPECT_EQ(call("launch_project", {{"projectId", "nobody"}}), "error: " + std::string(kTurnedOff));
  // Programs start on their own, so one launched by mistake needs time to leave its record.
  // Without the pause the emptiness check could pass too early.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(read_records().empty());
}

// The page's launch (the run_in_terminal command) and `velto run` are what the user launches.
TEST_F(AgentLaunchTest, OnlyWhatTheUserLaunchedFromVeltoInThatFolderRuns) {
  EXPECT_EQ(call("launch_project", {{"projectName", "Site"}}),
            "error: " + std::string(kNeverLaunched));
  // Two near misses: the right command in another folder, then the right folder with the command
  // trimmed of its spaces. Folder and command must both match exactly, so neither permits the
  // launch.
  ASSERT_TRUE(record_user_launch(host, "/elsewhere", " npm run dev "));
  ASSERT_TRUE(record_user_launch(host, project.string(), "npm run dev"));
  EXPECT_EQ(call("launch_project", {{"projectName", "Site"}}),
            "error: " + std::string(kNeverLaunched));
  EXPECT_TRUE(read_records().empty());

  const Json page_launch{{"terminal", {{"kind", "custom"}, {"command", terminal}}},
                         {"dir", project.string()},
                         {"command", " npm run dev "}};
  // This runs as a separate process, so the permission it gives can reach the tool only through
  // the files in the shared config folder.
  const testing::ProgramOutcome by_page = testing::run_program(
      testing::velto_binary(), {"invoke", "run_in_terminal", page_launch.dump()}, config_home());
  ASSERT_EQ(by_page.exit_code, 0) << by_page.err;
  ASSERT_EQ(wait_for_records(1).size(), 1u);
  // The page's launch really started the terminal. Its record is waited for and then removed, so
  // that the next one counted belongs to the agent's launch.
  fs::remove(record_file());
  // Compared as text, so key order matters too: the keys come in alphabetical order, and the
  // project's title is given as "name".
  EXPECT_EQ(call("launch_project", {{"projectName", "Site"}}),
            R"({"preset":{"command":" npm run dev ","id":"s2","name":"Dev"},)"
            R"("project":{"id":"p1","name":"Site","path":")" +
                project.string() + R"("}})");
  EXPECT_EQ(started(1), terminal_run(" npm run dev "));

  fs::remove(record_file());
  // Permission goes by command, not by project: having launched Dev in this folder does not allow
  // Build. The call also shows that "id" selects a project and that "build" finds the preset named
  // "Build".
  EXPECT_EQ(call("launch_project", {{"id", "p1"}, {"preset", "build"}}),
            "error: " + std::string(kNeverLaunched));
  // velto run looks up p1 and Build in the saved configuration, which the calls above have already
  // written.
  const testing::ProgramOutcome by_command_line =
      testing::run_program(testing::velto_binary(), {"run", "p1", "Build"}, config_home());
  ASSERT_EQ(by_command_line.exit_code, 0) << by_command_line.err;
  ASSERT_EQ(wait_for_records(1).size(), 1u);
  fs::remove(record_file());
  // rfind with position 0 only tests the beginning: it returns 0 if the answer starts with "error"
  // and npos otherwise, so any value but 0 means success.
  EXPECT_NE(call("launch_project", {{"id", "p1"}, {"preset", "build"}}).rfind("error", 0), 0u);
  EXPECT_EQ(started(1), terminal_run("make all"));
}

TEST_F(AgentLaunchTest, PickingFailuresAreTheCardsOwnTexts) {
  // Permits "make all" in the folder all three projects share, so that the case with the missing
  // terminal gets past the permission check and fails at starting it.
  ASSERT_TRUE(record_user_launch(host, project.string(), "make all"));
  Project twin;
  twin.id = "p2";
  twin.title = "Twin";
  twin.path = project.string();
  // No configured editor has this id.
  twin.editor_id = "removed";
  // The default preset is two spaces, which counts as an empty command. "Dev" and "dev" differ
  // only in case, so asking for "DEV" matches both and is refused as ambiguous.
  twin.presets = {{"t1", "Blank", "  "}, {"t2", "Dev", "a"}, {"t3", "dev", "b"}};
  twin.default_preset_id = "t1";
  config.projects.push_back(twin);
  Project bare;
  bare.id = "p3";
  bare.title = "Bare";
  bare.path = project.string();
  config.projects.push_back(bare);
  // Nothing is created at this path, so starting it fails with ENOENT, the "os error 2" expected
  // below.
  const std::string missing_terminal = (folder.path() / "no-such-terminal").string();
  const struct {
    const char* tool;
    Json arguments;
    std::string error;
    // Does nothing by default, so only the cases that need a different configuration have to give
    // a change.
    std::function<void(AppConfig&)> change = [](AppConfig&) {};
  } cases[] = {
      {"launch_project", {{"projectId", "nobody"}}, "Project not found"},
      {"open_project_in_editor", {{"projectName", "nobody"}}, "Project not found"},
      {"launch_project", {{"projectId", "p3"}}, "Launch command is empty / 启动命令为空"},
      {"launch_project", {{"projectId", "p2"}}, "Launch command is empty / 启动命令为空"},
      {"launch_project",
       {{"projectId", "p2"}, {"preset", "DEV"}},
       "Several presets are named DEV / 有多个 Preset 名为 DEV"},
      {"launch_project",
       {{"projectId", "p1"}, {"preset", "test"}},
       "Preset not found: test (presets: Build, Dev) / 未找到名为 test 的 Preset（现有：Build, "
       "Dev）"},
      {"launch_project",
       {{"projectId", "p1"}, {"preset", "build"}},
       "Launch failed: 无法打开终端 " + missing_terminal +
           ": No such file or directory (os error 2) / 启动失败: 无法打开终端 " + missing_terminal +
           ": No such file or directory (os error 2)",
       [&](AppConfig& c) { c.terminals[0].command = missing_terminal; }},
      // A card whose editor was removed does not fall back to the default one.
      {"open_project_in_editor", {{"projectId", "p2"}}, "No editor configured / 未配置编辑器"},
      {"open_project_in_editor",
       {{"projectId", "p3"}},
       "No editor configured / 未配置编辑器",
       [](AppConfig& c) { c.default_editor_id.reset(); }},
      {"open_project_in_editor",
       {{"projectId", "p1"}},
       "Open failed: 无法启动编辑器: program not found / 打开失败: 无法启动编辑器: program not "
       "found",
       [](AppConfig& c) { c.editors[0].command = "no-such-editor"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    // Each case's change is undone before the next. The check below is an EXPECT, so a mismatch
    // does not skip the restoring.
    const AppConfig kept = config;
    c.change(config);
    EXPECT_EQ(call(c.tool, c.arguments), "error: " + c.error);
    config = kept;
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(read_records().empty());
  // Only the launch whose terminal could not start got as far as the record, where the window
  // shows that it was tried.
  const std::vector<AgentLaunch> noted =
      read_agent_launches(launch_record_path(config_folder() / "velto.json"));
  // The note is made before the terminal is started and stays when the start fails. Its preset is
  // s1, the one asked for by name, although p1's default is s2.
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].project_id, "p1");
  EXPECT_EQ(noted[0].preset_id, "s1");
}

// The window learns of agent launches only from the record, so a launch that cannot be noted
// there is refused before anything runs: when another process holds the record's lock for too
// long, or the record cannot be written at all.
TEST_F(AgentLaunchTest, ALaunchTheRecordCannotNoteIsNotMade) {
  // Has to come before the obstructions: writing the user's launch needs the same record, and
  // without it the tool would answer that the command was never launched.
  ASSERT_TRUE(record_user_launch(host, project.string(), " npm run dev "));
  const fs::path lock_file = config_folder() / "velto-launch-record.lock";
  const struct {
    const char* label;
    // Returns the lock for the loop to hold during the call, or null when the obstruction stays in
    // place by itself.
    std::function<std::unique_ptr<FileLock>()> obstruct;
    std::string reason;
  } cases[] = {
      {"the lock held by another process",
       [&] {
         // The test itself holds the lock; a second acquire within this process is expected to be
         // shut out just as one from another process would be.
         auto held = FileLock::acquire(lock_file);
         EXPECT_TRUE(held) << held.error();
         return held ? std::move(held.value()) : nullptr;
       },
       lock_wait_expired(lock_file, kLockWaitLimit)},
      {"a folder in the way of the lock file",
       [&] {
         // The earlier launch may have left a regular file here, and a folder cannot be created
         // over it. The folder then stays in place, so this case has to be the last.
         fs::remove(lock_file);
         fs::create_directories(lock_file);
         return std::unique_ptr<FileLock>();
       },
       "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Must outlive the call below. It is released at the end of each round, so the first case's
    // lock does not reach into the second.
    const std::unique_ptr<FileLock> held = c.obstruct();
    const std::string answer = call("launch_project", {{"projectId", "p1"}});
    // Only the beginning is compared, since the second language's half follows the reason; the
    // next check looks for the start of that half.
    EXPECT_TRUE(answer.starts_with(
        "error: Launch refused, as the launch record could not be written: " + c.reason))
        << answer;
    EXPECT_NE(answer.find(" / 已拒绝启动，因无法写入启动记录: "), std::string::npos) << answer;
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(read_records().empty()) << "no terminal was started";
}

// A tool call that waits for a lock file waits on the server's worker: /health, other
// connections and the session's stream are served meanwhile, and the call goes on once the lock
// is free, before the requests that came after it.
TEST_F(AgentLaunchTest, AToolWaitingForALockHoldsUpNothingElse) {
  // This test talks to the server over HTTP instead of using call(), so it has to write the
  // configuration itself.
  save();
  ASSERT_TRUE(record_user_launch(host, project.string(), " npm run dev "));
  mcp::SharedMcpState state;
  // Port 0 lets the system choose a free port, which the clients read back from server.port().
  mcp::McpServer server(host, state, {0});
  ASSERT_TRUE(server.listen());
  // run() keeps its thread until stop() is called, so it gets one of its own. listen() has already
  // succeeded, so clients can connect at once.
  std::thread serving([&] { server.run(); });

  testing::Client caller(server.port());
  const testing::Reply initialized =
      caller.exchange(testing::post("/mcp", R"({"id":1,"method":"initialize"})"));
  std::string session;
  for (const auto& [name, value] : initialized.headers) {
    if (name == "Mcp-Session-Id") session = value;
  }
  ASSERT_FALSE(session.empty());
  const std::string in_session = "Mcp-Session-Id: " + session + "\r\n";
  // The subscription is what makes the later change of the configuration file show up as a
  // notification on this session's stream.
  ASSERT_EQ(
      caller
          .exchange(testing::post(
              "/mcp",
              R"({"id":2,"method":"resources/subscribe","params":{"uri":"velto://projects"}})",
              in_session))
          .status,
      200u);
  testing::Client stream(server.port());
  stream.send(testing::get("/mcp", "Accept: text/event-stream\r\n" + in_session));
  // The event stream stays open, so only the headers are read, up to the blank line that ends
  // them.
  ASSERT_NE(stream.read_until_text("\r\n\r\n", 5s).find("200 OK"), std::string::npos);

  auto held = FileLock::acquire(config_folder() / "velto-launch-record.lock");
  ASSERT_TRUE(held) << held.error();
  // Sent without waiting for the reply, which cannot come until the lock is released further down.
  caller.send(testing::post(
      "/mcp",
      R"({"id":3,"method":"tools/call","params":{"name":"launch_project","arguments":{"projectId":"p1"}}})",
      in_session));
  // Long enough for the call to reach the lock.
  std::this_thread::sleep_for(300ms);

  testing::Client health(server.port());
  EXPECT_EQ(health.exchange(testing::get("/health")).status, 200u);
  // Only the title changes. The folder and command stay as the user launched them, so the waiting
  // call is still permitted when it goes on.
  config.projects[0].title = "Renamed while the call waits";
  save();
  EXPECT_NE(stream.read_until_text("notifications/resources/updated", 5s)
                .find("notifications/resources/updated"),
            std::string::npos)
      << "the stream is written while the call waits";
  EXPECT_TRUE(read_records().empty()) << "the launch waits for the record's lock";
  // Requests still take effect in the order they came: the session ends after the call.
  testing::Client ender(server.port());
  ender.send("DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n" + in_session + "\r\n");
  // An empty result after 200 ms means the DELETE has not been answered yet: it is queued behind
  // the waiting launch.
  EXPECT_EQ(ender.read_until_text("HTTP/1.1", 200ms), "");

  // Resetting the pointer frees the lock. Everything since the call was sent has to fit within
  // kLockWaitLimit, or the launch would be refused; the fixed waits alone take 300 + 200 = 500 ms.
  held.value().reset();
  const testing::Reply launched = caller.receive();
  EXPECT_EQ(launched.status, 200u);
  EXPECT_NE(launched.body.find(R"("isError":false)"), std::string::npos) << launched.body;
  EXPECT_EQ(started(1), terminal_run(" npm run dev "));
  EXPECT_EQ(ender.receive().status, 200u);
  // stop() has to come before join(), which would otherwise wait for a run() that does not return.
  server.stop();
  serving.join();
}

TEST_F(AgentLaunchTest, OpenUsesTheCardsEditorElseTheDefaultOne) {
  // Without an editor id the default e1 is used; with "e2" the card's own choice wins over that
  // default.
  const struct {
    std::optional<std::string> editor_id;
    std::vector<std::string> run;
    const char* answer;
  } cases[] = {
      {std::nullopt,
       {"main-editor", "--new-window", project.string()},
       R"({"id":"e1","name":"Main"})"},
      {"e2", {"other-editor", project.string()}, R"({"id":"e2","name":"Other"})"},
  };
  for (const auto& c : cases) {
    // Removes the previous round's record, so that started(1) cannot return the other editor's
    // run.
    fs::remove(record_file());
    config.projects[0].editor_id = c.editor_id;
    const Json answer = Json::parse(call("open_project_in_editor", {{"projectId", "p1"}}));
    EXPECT_EQ(answer["editor"], Json::parse(c.answer));
    EXPECT_EQ(started(1), std::vector<std::vector<std::string>>{c.run});
  }
}

// Each agent launch reaches the window's watch, whichever process made it; launches made before
// the window started are not shown again.
TEST_F(AgentLaunchTest, TheWindowsWatchAnnouncesEachNewAgentLaunchOnce) {
  // Collects the launch announcements in place of a window. They arrive while the test thread is
  // blocked in wait_for(), so they come from another thread and the list needs the mutex.
  struct WatchingHost : Host {
    explicit WatchingHost(fs::path folder) : folder(std::move(folder)) {}
    Result<fs::path> config_folder() const override { return folder; }
    void emit(std::string_view event, const Json& payload) override {
      const std::lock_guard lock(mutex);
      if (event == kAgentLaunchedEvent) launches.push_back(payload);
      // Wakes the waiter for other events as well; this does no harm, as the waiting condition
      // counts only launches.
      arrived.notify_all();
    }
    void set_window_background(double, double, double, double) override {}
    std::vector<Json> wait_for(std::size_t count) {
      std::unique_lock lock(mutex);
      // Gives up after five seconds and returns whatever has arrived, so a missing announcement
      // fails the caller's check instead of hanging the test.
      arrived.wait_for(lock, 5s, [&] { return launches.size() >= count; });
      return launches;
    }
    fs::path folder;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Json> launches;
  };
  save();
  // Made before the watch starts and with the other preset, s1, so announcing it by mistake would
  // show up as an extra or different entry.
  ASSERT_TRUE(record_agent_launch(host, "p1", "s1"));
  // Declared before watch, so it is destroyed after it and outlives anything the watch still
  // sends.
  WatchingHost window(config_folder());
  auto watch = ConfigWatch::start(window, {.quiet = 20ms, .longest = 100ms});
  ASSERT_TRUE(watch) << watch.error();

  // Permits the launch below and changes the same record file, but as a user's launch it must not
  // be announced.
  ASSERT_TRUE(record_user_launch(host, project.string(), " npm run dev "));
  // The window's own agent server writes the record as `velto mcp` processes do.
  const auto launched = mcp::call_tool_text(host, "launch_project", Json{{"projectId", "p1"}});
  ASSERT_TRUE(launched) << launched.error();
  ASSERT_EQ(window.wait_for(1).size(), 1u);
  // Three times the watch's longest delay of 100 ms, which leaves room for a repeated announcement
  // to arrive and be caught.
  std::this_thread::sleep_for(300ms);
  // An agent launch is recorded by project and preset ids, as in the call above, while the
  // announcement carries the title, preset name and command to show.
  EXPECT_EQ(window.wait_for(1), (std::vector<Json>{{{"projectId", "p1"},
                                                    {"title", "Site"},
                                                    {"preset", "Dev"},
                                                    {"command", " npm run dev "}}}));
  // The announcement comes from the record alone, so the terminal's actual start is checked
  // separately.
  ASSERT_EQ(wait_for_records(1).size(), 1u);
}

TEST_F(AgentLaunchTest, ProcessesLaunchingAtOnceLoseNoneOfEachOthersLaunches) {
  // Each process writes its own folder with commands "0" to "24", so the record must end up with 4
  // × 25 = 100 distinct launches. Writers that read the old record and replaced it without
  // excluding each other would drop some. A limit on kept launches below 100 would fail here too.
  save();
  constexpr int kProcesses = 4;
  constexpr int kEach = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    if (child == 0) {
      testing::FolderHost own(config_folder());
      for (int i = 0; i < kEach; ++i) {
        // The child leaves by _exit, which skips the test framework's and the fixture's cleanup;
        // those belong to the parent. Exit status 1 tells the parent that a launch could not be
        // recorded.
        if (!record_user_launch(own, "/srv/" + std::to_string(p), std::to_string(i))) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    // All children have to finish before the record is read, or launches still being written would
    // be counted as missing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kEach; ++i) {
      auto launched = user_has_launched(host, "/srv/" + std::to_string(p), std::to_string(i));
      // A record that cannot be read counts as missing too, so a read error cannot pass for
      // success.
      if (!launched || !launched.value()) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(AgentLaunchTest, TheRecordIsNoMoreReadableThanTheConfigurationFile) {
  save();
  // Sets the mode explicitly, so the test does not depend on how save() created the file. The
  // launch is recorded afterwards, because the record is expected to take over this mode.
  ASSERT_EQ(chmod((config_folder() / "velto.json").c_str(), 0600), 0);
  ASSERT_TRUE(record_user_launch(host, project.string(), "make all"));
  struct stat info {};
  ASSERT_EQ(stat(launch_record_path(config_folder() / "velto.json").c_str(), &info), 0);
  // st_mode also holds the file type; the mask leaves only the permission bits, so 0600 means that
  // group and others have no access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace velto
