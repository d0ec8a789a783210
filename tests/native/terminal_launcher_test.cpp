// Running a launch command in a terminal on Linux, with fakes standing in for the terminals and
// the user's shell: which terminal is chosen, the arguments each one gets, that the folder and
// the command reach the shell untouched, and that the window keeps a shell afterwards.
#if defined(__linux__)
#include "bridge/command_table.hpp"
#include "launch/terminal.hpp"
#include "launch_fixture.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using testing::LaunchRecord;

class TerminalLaunchTest : public testing::LaunchFixture {
 protected:
  TerminalLaunchTest() {
    // Only the fakes can be found: the machine's own terminals stay out of the tests.
    environment.set("PATH", bin().string());
    environment.unset("TERMINAL");
    shell = install("fake-shell", folder.path() / "shells");
    environment.set("SHELL", shell.string());
    // The fake terminal runs what it was given, as a real one does.
    environment.set("VELTO_FAKE_EXEC", "/bin/sh");
    project = folder.path() / "proj 'q' \"d\" $(touch pwned); `touch pwned` ü\nz";
    fs::create_directories(project);
  }

  // The terminal's record, then the shell's two: the command, then the shell the window keeps.
  void expect_launch(const std::vector<LaunchRecord>& records, const std::string& terminal_name,
                     const std::vector<std::string>& terminal_options, const std::string& command) {
    ASSERT_EQ(records.size(), 3u);
    const LaunchRecord& terminal = records[0];
    EXPECT_EQ(terminal.name, terminal_name);
    const std::size_t n = terminal_options.size();
    ASSERT_EQ(terminal.args.size(), n + 7);
    EXPECT_EQ(std::vector<std::string>(terminal.args.begin(), terminal.args.begin() + n),
              terminal_options);
    EXPECT_EQ(terminal.args[n], "/bin/sh");
    EXPECT_EQ(terminal.args[n + 1], "-c");
    EXPECT_EQ(std::vector<std::string>(terminal.args.begin() + n + 3, terminal.args.end()),
              (std::vector<std::string>{"velto", project.string(), command, shell.string()}));

    EXPECT_EQ(records[1].argv0, shell.string());
    EXPECT_EQ(records[1].args, (std::vector<std::string>{"-i", "-c", command}));
    EXPECT_EQ(records[1].cwd, project.string());
    EXPECT_EQ(records[2].argv0, shell.string());
    EXPECT_TRUE(records[2].args.empty());
    EXPECT_EQ(records[2].cwd, project.string());
    EXPECT_FALSE(fs::exists(project / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  }

  Status run(const std::string& kind, const std::string& command = "npm run dev",
             const std::string& terminal_command = "") {
    return run_in_terminal(TerminalConfig{kind, terminal_command}, project.string(), command);
  }

  fs::path shell;
  fs::path project;
};

TEST_F(TerminalLaunchTest, EachKnownTerminalGetsItsOwnArguments) {
  const std::string dir = project.string();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"gnome-terminal", {"--working-directory=" + dir, "--"}},
      {"konsole", {"--workdir=" + dir, "-e"}},
      {"xfce4-terminal", {"--working-directory=" + dir, "-x"}},
      {"kitty", {"--directory=" + dir}},
      {"alacritty", {"--working-directory=" + dir, "-e"}},
      {"wezterm", {"start", "--cwd=" + dir, "--"}},
      {"foot", {"--working-directory=" + dir, "--"}},
      {"xterm", {"-e"}},
  };
  // A leading blank, quotes, a substitution and a newline: all the shell's to read.
  const std::string command = " npm run dev -- --name \"it's\" $(whoami);\necho done";
  for (const auto& [name, options] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(bin());
    install(name);
    fs::remove(record_file());
    const Status status = run("system", command);
    ASSERT_TRUE(status) << status.error();
    expect_launch(wait_for_records(3), name, options, command);
  }
}

TEST_F(TerminalLaunchTest, DesktopTerminalIsChosenInOrder) {
  struct Case {
    std::string description;
    std::vector<std::string> installed;
    std::optional<std::string> terminal_variable;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"the first known one", {"xterm", "foot", "konsole"}, std::nullopt, "konsole"},
      {"$TERMINAL first", {"xterm", "x-terminal-emulator", "my-term"}, "my-term", "my-term"},
      {"$TERMINAL by path", {"xterm"}, (bin() / "xterm").string(), "xterm"},
      {"a missing $TERMINAL is passed over", {"xterm"}, "no-such-term", "xterm"},
      {"blank $TERMINAL is ignored", {"kitty"}, " ", "kitty"},
      {"x-terminal-emulator before the known ones",
       {"gnome-terminal", "x-terminal-emulator"},
       std::nullopt,
       "x-terminal-emulator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(bin());
    for (const std::string& name : c.installed)
      install(name);
    if (c.terminal_variable) {
      environment.set("TERMINAL", *c.terminal_variable);
    } else {
      environment.unset("TERMINAL");
    }
    fs::remove(record_file());
    ASSERT_TRUE(run("system"));
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].name, c.chosen);
  }
}

TEST_F(TerminalLaunchTest, LinkedTerminalIsKnownByItsTarget) {
  const fs::path alternatives = folder.path() / "alternatives";
  struct Case {
    std::string target;                 // what x-terminal-emulator links to
    std::vector<std::string> siblings;  // also installed beside it
    std::string started;                // the program started, "" for the link itself
    std::vector<std::string> options;
  };
  const std::string dir = project.string();
  const std::vector<Case> cases = {
      {"konsole", {}, "konsole", {"--workdir=" + dir, "-e"}},
      {"gnome-terminal.wrapper",
       {"gnome-terminal"},
       "gnome-terminal",
       {"--working-directory=" + dir, "--"}},
      {"gnome-terminal.wrapper", {}, "", {"-e"}},
      {"zutty", {}, "", {"-e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    fs::remove_all(bin());
    fs::remove_all(alternatives);
    fs::create_directories(bin());
    const fs::path target = install(c.target, alternatives);
    for (const std::string& sibling : c.siblings)
      install(sibling, alternatives);
    fs::create_symlink(target, bin() / "x-terminal-emulator");
    fs::remove(record_file());
    ASSERT_TRUE(run("system"));
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].argv0,
              c.started.empty() ? "x-terminal-emulator" : (alternatives / c.started).string());
    expect_launch(records, c.started.empty() ? "x-terminal-emulator" : c.started, c.options,
                  "npm run dev");
  }
}

TEST_F(TerminalLaunchTest, CustomKindStartsTheConfiguredProgram) {
  // Not on PATH, and PATH holds another terminal that must not be used.
  install("xterm");
  const fs::path known = install("alacritty", folder.path() / "opt");
  const fs::path unknown = install("my term", folder.path() / "opt");
  const std::string dir = project.string();

  for (const auto& [kind, program, options] :
       std::vector<std::tuple<std::string, fs::path, std::vector<std::string>>>{
           {"custom", known, {"--working-directory=" + dir, "-e"}},
           {" Custom\t", unknown, {"-e"}},
       }) {
    SCOPED_TRACE(program);
    fs::remove(record_file());
    const Status status = run(kind, "make run", program.string());
    ASSERT_TRUE(status) << status.error();
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].argv0, program.string());
    expect_launch(records, program.filename().string(), options, "make run");
  }
}

TEST_F(TerminalLaunchTest, FailuresStartNothing) {
  const fs::path plain_file = folder.path() / "terminal.txt";
  testing::write_bytes(plain_file, "");
  const fs::path missing = folder.path() / "missing" / "term";
  struct Case {
    std::string kind;
    std::string terminal_command;
    std::string command;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"system", "", "   ", "启动命令为空"},
      {"custom", "/usr/bin/xterm", "\u3000\n", "启动命令为空"},
      {"custom", " ", "npm start", "自定义终端程序为空"},
      {"custom", missing.string(), "npm start",
       "无法打开终端 " + missing.string() + ": No such file or directory (os error 2)"},
      {"custom", "no-such-term", "npm start", "无法打开终端 no-such-term: program not found"},
      {"custom", plain_file.string(), "npm start",
       "无法打开终端 " + plain_file.string() + ": Permission denied (os error 13)"},
      {"system", "", "npm start",
       "找不到可用的终端: 已尝试 $TERMINAL (no-such-term), x-terminal-emulator, gnome-terminal, "
       "konsole, xfce4-terminal, kitty, alacritty, wezterm, foot, xterm"},
  };
  environment.set("TERMINAL", "no-such-term");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Status status = run(c.kind, c.command, c.terminal_command);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.message);
  }
  EXPECT_FALSE(fs::exists(record_file()));
}

TEST_F(TerminalLaunchTest, CommandRunsInTheFolderThroughARealShell) {
  install("xterm");
  environment.set("SHELL", "/bin/sh");
  const std::string command =
      "printf '%s\\n' \"$PWD\" > result.txt\necho \"it's; done\" >> result.txt";
  ASSERT_TRUE(run("system", command));

  const fs::path result = project / "result.txt";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (testing::read_bytes(result).find("done\n") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(testing::read_bytes(result), project.string() + "\nit's; done\n");
  EXPECT_FALSE(fs::exists(project / "pwned"));
}

TEST_F(TerminalLaunchTest, WindowShellReadsInputAfterTheCommand) {
  // On a real terminal: bash runs the command's last program in place of itself, and the shell
  // the window keeps must still get the terminal back to read what the user types.
  install("xterm");
  environment.set("SHELL", "/bin/bash");
  environment.set("HOME", folder.path().string());  // no start-up files of this machine's user
  environment.set("VELTO_FAKE_TYPE", "echo typed > typed.txt\nexit\n");
  ASSERT_TRUE(run("system", "/bin/touch ran.txt"));

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(project / "typed.txt") && !fs::exists(record_file().string() + ".tty") &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(project / "ran.txt"));
  EXPECT_TRUE(fs::exists(project / "typed.txt"))
      << testing::read_bytes(record_file().string() + ".tty");
}

TEST_F(TerminalLaunchTest, FolderThatCannotBeEnteredRunsNothingButKeepsTheShell) {
  install("xterm");
  const fs::path missing = folder.path() / "gone";
  ASSERT_TRUE(run_in_terminal(TerminalConfig{"system", ""}, missing.string(), "touch ran"));
  const std::vector<LaunchRecord> records = wait_for_records(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "xterm");
  EXPECT_EQ(records[1].argv0, shell.string());
  EXPECT_TRUE(records[1].args.empty());
}

TEST_F(TerminalLaunchTest, CommandTableAcceptsATerminalWithoutKind) {
  install("xterm");
  testing::FolderHost host(folder.path());
  mcp::SharedMcpState state;
  CommandContext context{host, state};
  const CommandResult result = CommandTable::standard().call(
      context, "run_in_terminal",
      {{"terminal", nlohmann::json::object()}, {"dir", project.string()}, {"command", "ls"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "null");
  expect_launch(wait_for_records(3), "xterm", {"-e"}, "ls");

  const CommandResult missing = CommandTable::standard().call(
      context, "run_in_terminal", {{"dir", project.string()}, {"command", "ls"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "命令 run_in_terminal 缺少参数 terminal");
}

}  // namespace
}  // namespace velto::launch
#endif
