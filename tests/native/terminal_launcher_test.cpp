// Running a launch command in a terminal on Linux, with fakes standing in for the terminals and
// the user's shell: which terminal is chosen, the arguments each one gets, that the folder and
// the command reach the shell untouched, and that the window keeps a shell afterwards.
#if defined(__linux__)
#include "commands/command_table.hpp"
#include "launch/terminal.hpp"
#include "launch/terminal_linux.hpp"
#include "launch_fixture.hpp"

namespace velto::launch {
namespace {

namespace fs = std::filesystem;
using testing::LaunchRecord;

// Each test installs fakes, launches through run(), then reads back what the fakes wrote to
// record_file(). That file is shared by every launch in a test, so tests that launch in a loop and
// read records delete it before each round; otherwise wait_for_records() would be met by the
// previous round's entries.
class TerminalLaunchTest : public testing::LaunchFixture {
 protected:
  TerminalLaunchTest() {
    // Only the fakes can be found: the machine's own terminals stay out of the tests.
    environment.set("PATH", bin().string());
    // The tests that need these variables set them themselves. Left over from the desktop session
    // running the tests, TERMINAL would be tried before the installed fakes and WAYLAND_DISPLAY
    // would make foot eligible.
    environment.unset("TERMINAL");
    environment.unset("WAYLAND_DISPLAY");
    // The shell lives outside bin(), so it survives the tests that wipe that folder between cases,
    // and a PATH search for terminals cannot come across it.
    shell = install("fake-shell", folder.path() / "shells");
    environment.set("SHELL", shell.string());
    // The fake terminal runs what it was given, as a real one does.
    environment.set("VELTO_FAKE_EXEC", "/bin/sh");
    // Every character here breaks some careless way of passing a path: a blank, both kinds of
    // quote, a semicolon, a non-ASCII letter and a newline. Both substitutions would create a file
    // named pwned if any layer evaluated them, which expect_launch() looks for.
    project = folder.path() / "proj 'q' \"d\" $(touch pwned); `touch pwned` ü\nz";
    fs::create_directories(project);
  }

  // The terminal's record, then the shell's two: the command, then the shell the window keeps.
  // A terminal that takes the program as one text gets it after its options, and the shell's
  // records show that it read back as the separate arguments.
  void expect_launch(const std::vector<LaunchRecord>& records, const std::string& terminal_name,
                     const std::vector<std::string>& terminal_options, const std::string& command,
                     ProgramForm form = ProgramForm::separate) {
    // The indexing below relies on this count. A fatal assertion leaves only this helper, not the
    // test that called it, so a loop over cases goes on with its next case.
    ASSERT_EQ(records.size(), 3u);
    const LaunchRecord& terminal = records[0];
    EXPECT_EQ(terminal.name, terminal_name);
    const std::size_t n = terminal_options.size();
    // The seven are /bin/sh, -c, the script, then velto, the folder, the command and the shell.
    // Konsole with its two options thus gets 9 arguments, while tilix, which takes one text, gets
    // 2 + 1 = 3.
    ASSERT_EQ(terminal.args.size(), n + (form == ProgramForm::separate ? 7 : 1));
    EXPECT_EQ(std::vector<std::string>(terminal.args.begin(), terminal.args.begin() + n),
              terminal_options);
    if (form == ProgramForm::separate) {
      EXPECT_EQ(terminal.args[n], "/bin/sh");
      EXPECT_EQ(terminal.args[n + 1], "-c");
      // The script at n + 2 is skipped, so its wording can change without touching the tests. What
      // follows a script given to sh -c becomes its $0, $1 and so on: velto is $0, and the folder,
      // command and shell arrive as parameters, never as part of the script's text.
      EXPECT_EQ(std::vector<std::string>(terminal.args.begin() + n + 3, terminal.args.end()),
                (std::vector<std::string>{"velto", project.string(), command, shell.string()}));
    } else {
      EXPECT_TRUE(terminal.args[n].starts_with("'/bin/sh' '-c' 'set -m")) << terminal.args[n];
    }

    EXPECT_EQ(records[1].argv0, shell.string());
    // The command must arrive as one argument, byte for byte, including a leading blank or a
    // newline. The shell kept afterwards is the record without arguments, and it has to start in
    // the same folder.
    EXPECT_EQ(records[1].args, (std::vector<std::string>{"-i", "-c", command}));
    EXPECT_EQ(records[1].cwd, project.string());
    EXPECT_EQ(records[2].argv0, shell.string());
    EXPECT_TRUE(records[2].args.empty());
    EXPECT_EQ(records[2].cwd, project.string());
    // Both places are checked because a substitution could be evaluated after the change to the
    // project folder or before it, in the directory the tests run from.
    EXPECT_FALSE(fs::exists(project / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  }

  // The folder is fixed to the project; a test that needs another one calls run_in_terminal()
  // directly. A terminal_command matters to the custom kind, and stays empty for system.
  Status run(const std::string& kind, const std::string& command = "npm run dev",
             const std::string& terminal_command = "") {
    return run_in_terminal(TerminalConfig{kind, terminal_command}, project.string(), command);
  }

  fs::path shell;
  fs::path project;
};

TEST_F(TerminalLaunchTest, EachKnownTerminalGetsItsOwnArguments) {
  const std::string dir = project.string();
  struct Case {
    std::string name;
    std::vector<std::string> options;
    ProgramForm form = ProgramForm::separate;
  };
  // Rows with a bare -e name no folder, yet expect_launch() still demands that the shell ran in
  // the project, so the script's own change of folder is what counts there. Kitty has no
  // separator: the program directly follows its option. The names footclient, rxvt-unicode, stterm
  // and uxterm are recognised when configured, although the search for a desktop terminal does not
  // list them.
  const std::vector<Case> cases = {
      {"gnome-terminal", {"--working-directory=" + dir, "--"}},
      {"kgx", {"--working-directory=" + dir, "--"}},
      {"konsole", {"--workdir=" + dir, "-e"}},
      {"xfce4-terminal", {"--working-directory=" + dir, "-x"}},
      {"mate-terminal", {"--working-directory=" + dir, "-x"}},
      {"lxterminal", {"--working-directory=" + dir, "-e"}},
      {"qterminal", {"-e"}},
      {"tilix", {"--working-directory=" + dir, "-e"}, ProgramForm::glib_text},
      {"terminator", {"--working-directory=" + dir, "-x"}},
      {"kitty", {"--directory=" + dir}},
      {"alacritty", {"--working-directory=" + dir, "-e"}},
      {"wezterm", {"start", "--cwd=" + dir, "--"}},
      {"foot", {"--working-directory=" + dir, "--"}},
      {"footclient", {"--working-directory=" + dir, "--"}},
      {"sakura", {"-e"}, ProgramForm::glib_text},
      {"terminology", {"--current-directory=" + dir, "-e"}, ProgramForm::shell_text},
      {"termit", {"-e"}, ProgramForm::glib_text},
      {"mlterm", {"--working-directory=" + dir, "-e"}},
      {"urxvt", {"-e"}},
      {"rxvt-unicode", {"-e"}},
      {"st", {"-e"}},
      {"stterm", {"-e"}},
      {"zutty", {"-e"}},
      {"Eterm", {"-e"}},
      {"cool-retro-term", {"-e"}},
      {"xterm", {"-e"}},
      {"uxterm", {"-e"}},
  };
  // A leading blank, quotes, a substitution and a newline: all the shell's to read.
  const std::string command = " npm run dev -- --name \"it's\" $(whoami);\necho done";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(bin());
    fs::remove(record_file());
    // The custom kind with a full path bypasses the search, so the order of the known terminals
    // plays no part and foot starts even though no Wayland display is set.
    const Status status = run("custom", command, install(c.name).string());
    ASSERT_TRUE(status) << status.error();
    expect_launch(wait_for_records(3), c.name, c.options, command, c.form);
  }
}

TEST_F(TerminalLaunchTest, ShellTextTerminalReadsItWithAPosixShell) {
  // terminology hands its text to $SHELL: a user shell with other quoting rules must not read
  // it, and the window's shell still names the user's.
  install("terminology");
  const fs::path fish = install("fish", folder.path() / "shells");
  const fs::path bash = install("bash", folder.path() / "shells");
  // With fish as the user's shell the terminal's own SHELL becomes /bin/sh, while bash is left in
  // place. In both cases the records of the command and of the kept shell must show the user's
  // shell again, so the replacement may not leak past the terminal.
  for (const auto& [user_shell, terminal_shell] :
       std::vector<std::pair<fs::path, std::string>>{{fish, "/bin/sh"}, {bash, bash.string()}}) {
    SCOPED_TRACE(user_shell);
    environment.set("SHELL", user_shell.string());
    fs::remove(record_file());
    ASSERT_TRUE(run("system", "make"));
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].environment_shell, terminal_shell);
    EXPECT_EQ(records[1].argv0, user_shell.string());
    EXPECT_EQ(records[1].environment_shell, user_shell.string());
    EXPECT_EQ(records[2].environment_shell, user_shell.string());
  }
}

TEST_F(TerminalLaunchTest, DesktopTerminalIsChosenInOrder) {
  struct Case {
    std::string description;
    std::vector<std::string> installed;
    std::optional<std::string> terminal_variable;
    std::string chosen;
  };
  // The installation order is deliberately not the search order: konsole wins over xterm and foot
  // although it is installed last. Likewise gnome-terminal heads the known ones and still loses to
  // x-terminal-emulator.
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
      // The environment carries over from one case to the next, so the last row would otherwise
      // run with the blank value of the row before it.
      environment.unset("TERMINAL");
    }
    fs::remove(record_file());
    ASSERT_TRUE(run("system"));
    // Only the first record is read, but waiting for all three keeps this case's shell from
    // writing into the record file of the next one.
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].name, c.chosen);
  }
}

TEST_F(TerminalLaunchTest, LinkedTerminalIsKnownByItsTarget) {
  // This folder is not on PATH, so a terminal in it can be reached only by following the link in
  // bin().
  const fs::path alternatives = folder.path() / "alternatives";
  struct Case {
    std::string target;                 // what x-terminal-emulator links to
    std::vector<std::string> siblings;  // also installed beside it
    std::string started;                // the program started, "" for the link itself
    std::vector<std::string> options;
  };
  const std::string dir = project.string();
  // A known target is started itself, with its own options. The gnome-terminal.wrapper script is
  // replaced by the gnome-terminal beside it; without that sibling the link is started with plain
  // -e, as it is for an unknown target such as my-own-term.
  const std::vector<Case> cases = {
      {"konsole", {}, "konsole", {"--workdir=" + dir, "-e"}},
      {"gnome-terminal.wrapper",
       {"gnome-terminal"},
       "gnome-terminal",
       {"--working-directory=" + dir, "--"}},
      {"gnome-terminal.wrapper", {}, "", {"-e"}},
      {"koi8rxterm", {}, "koi8rxterm", {"-e"}},
      {"my-own-term", {}, "", {"-e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    fs::remove_all(bin());
    fs::remove_all(alternatives);
    // The fakes of this test go into the other folder, so nothing else recreates bin() after the
    // wipe, and making the link would fail without it.
    fs::create_directories(bin());
    const fs::path target = install(c.target, alternatives);
    for (const std::string& sibling : c.siblings)
      install(sibling, alternatives);
    fs::create_symlink(target, bin() / "x-terminal-emulator");
    fs::remove(record_file());
    ASSERT_TRUE(run("system"));
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_EQ(records.size(), 3u);
    // A resolved terminal is started by its full path, the link by its bare name, so argv0 tells
    // the two apart even where the options are the same -e.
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

  // The second row shows that the kind is matched without regard to case or surrounding blanks,
  // and that a program of unknown name gets only -e, with no folder option.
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
    // The full path proves that the configured file was started and not something found on PATH.
    EXPECT_EQ(records[0].argv0, program.string());
    expect_launch(records, program.filename().string(), options, "make run");
  }
}

TEST_F(TerminalLaunchTest, FailuresStartNothing) {
  const fs::path plain_file = folder.path() / "terminal.txt";
  // The file exists but is not executable, which must give a different message from a path that
  // does not exist.
  testing::write_bytes(plain_file, "");
  const fs::path missing = folder.path() / "missing" / "term";
  struct Case {
    std::string kind;
    std::string terminal_command;
    std::string command;
    std::string message;
  };
  // The command is checked first: in the second row a blank one is refused although a terminal is
  // given, and the ideographic space U+3000 counts as blank. A path that fails carries the
  // system's error text, while a bare name missing from PATH reads "program not found". The last
  // row fixes the search order as the user sees it.
  const std::vector<Case> cases = {
      {"system", "", "   ", "启动命令为空"},
      {"custom", "/usr/bin/xterm", "\u3000\n", "启动命令为空"},
      {"custom", " ", "npm start", "自定义终端程序为空"},
      {"custom", missing.string(), "npm start",
       "无法打开终端 " + missing.string() + ": No such file or directory (os error 2)"},
      {"custom", "no-such-term", "npm start", "无法打开终端 no-such-term: program not found"},
      {"custom", plain_file.string(), "npm start",
       "无法打开终端 " + plain_file.string() + ": Permission denied (os error 13)"},
      {"custom", "no-such-term -bg navy", "npm start",
       "无法打开终端 no-such-term -bg navy: program not found"},
      {"system", "", "npm start",
       "找不到可用的终端: 已尝试 $TERMINAL (no-such-term), x-terminal-emulator, gnome-terminal, "
       "kgx, konsole, xfce4-terminal, mate-terminal, lxterminal, qterminal, tilix, terminator, "
       "kitty, alacritty, wezterm, foot, sakura, terminology, termit, mlterm, urxvt, st, zutty, "
       "Eterm, cool-retro-term, xterm"},
  };
  environment.set("TERMINAL", "no-such-term");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Status status = run(c.kind, c.command, c.terminal_command);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.message);
  }
  // No case deletes the record file, so this one check after the loop covers them all.
  EXPECT_FALSE(fs::exists(record_file()));
}

TEST_F(TerminalLaunchTest, TerminalWithArgumentsIsSplitAtBlanks) {
  install("xterm");
  install("kitty");
  const fs::path spaced = install("my term", folder.path() / "opt");
  struct Case {
    std::string kind;
    std::string terminal;  // $TERMINAL for "system", the program for "custom"
    std::string started;
    std::vector<std::string> options;
  };
  const std::string dir = project.string();
  // Splitting knows only blanks: runs of them collapse, and quotes and substitutions stay literal,
  // so 'a b' becomes the two arguments 'a and b'. The user's arguments come before the terminal's
  // own: kitty gets five of them, then --directory, then the program.
  const std::vector<Case> cases = {
      {"system", "xterm -bg navy", "xterm", {"-bg", "navy", "-e"}},
      {"system",
       " kitty\t--single-instance  -o 'a b' $(x) ",
       "kitty",
       {"--single-instance", "-o", "'a", "b'", "$(x)", "--directory=" + dir}},
      {"custom", "kitty --single-instance", "kitty", {"--single-instance", "--directory=" + dir}},
      // The whole text names a program: blanks in a path are not split.
      {"custom", spaced.string(), "my term", {"-e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    fs::remove(record_file());
    if (c.kind == "system") {
      environment.set("TERMINAL", c.terminal);
      ASSERT_TRUE(run("system"));
    } else {
      ASSERT_TRUE(run("custom", "npm run dev", c.terminal));
    }
    expect_launch(wait_for_records(3), c.started, c.options, "npm run dev");
  }
}

TEST_F(TerminalLaunchTest, WaylandTerminalIsPassedOverWithoutAWaylandDisplay) {
  install("foot");
  install("xterm");
  const fs::path alternatives = folder.path() / "alternatives";
  // Together with $TERMINAL and the installed foot, this makes three ways to arrive at foot, each
  // of which has to be passed over before xterm is chosen.
  fs::create_symlink(install("foot", alternatives), bin() / "x-terminal-emulator");
  environment.set("TERMINAL", "foot");
  // A blank WAYLAND_DISPLAY counts as none: both "" and " " lead to xterm, and wayland-1 lets
  // $TERMINAL have its foot.
  for (const auto& [wayland_display, chosen] : std::vector<std::pair<std::string, std::string>>{
           {"", "xterm"}, {" ", "xterm"}, {"wayland-1", "foot"}}) {
    SCOPED_TRACE(wayland_display);
    environment.set("WAYLAND_DISPLAY", wayland_display);
    fs::remove(record_file());
    ASSERT_TRUE(run("system"));
    const std::vector<LaunchRecord> records = wait_for_records(3);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].name, chosen);
  }

  // Chosen by the user, it is started, and its failure is told.
  environment.unset("WAYLAND_DISPLAY");
  // The line to report stands between two informational ones, so neither the first nor the last
  // line would do. Its leading blank is dropped in the expected message.
  environment.set("VELTO_FAKE_ERROR",
                  "info: main.c:421: version: 1.13.1\n err: wayland.c:1281: failed to connect to "
                  "wayland; no compositor running?\ninfo: main.c:680: goodbye\n");
  environment.set("VELTO_FAKE_EXIT", "230");
  const Status status = run("custom", "npm run dev", "foot");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(),
            "无法打开终端 foot: err: wayland.c:1281: failed to connect to wayland; "
            "no compositor running?");

  // With xterm gone, no candidate is left that works without Wayland. The message must then mark
  // the ones passed over for that reason, instead of listing them as if they were not installed.
  fs::remove(bin() / "xterm");
  const Status none = run("system");
  ASSERT_FALSE(none);
  EXPECT_TRUE(
      none.error().starts_with("找不到可用的终端: 已尝试 $TERMINAL (foot) (需要 Wayland), "
                               "x-terminal-emulator (需要 Wayland), "))
      << none.error();
}

TEST_F(TerminalLaunchTest, TerminalThatEndsWithAFailureAtOnceIsReported) {
  const fs::path terminal = install("fake-term", folder.path() / "opt");
  struct Case {
    std::string error_output;
    std::string exit;
    std::string message;  // empty: a launch
  };
  // The line that tells of the error is reported, not the usage text before it. With no output the
  // exit status speaks, or the signal: abort raises SIGABRT, number 6. Status 0 is a launch even
  // when something was printed.
  const std::vector<Case> cases = {
      {"fake-term: cannot open display :9\n", "3", "fake-term: cannot open display :9"},
      {"usage: fake-term [options]\nfake-term: error: unrecognized arguments: -c\n", "2",
       "fake-term: error: unrecognized arguments: -c"},
      {"", "3", "exited with status 3"},
      {"", "abort", "ended by signal 6"},
      // A client that handed its window to a server, whatever it said.
      {"# warning: using the running instance\n", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_output + c.exit);
    environment.set("VELTO_FAKE_ERROR", c.error_output);
    environment.set("VELTO_FAKE_EXIT", c.exit);
    const Status status = run("custom", "npm run dev", terminal.string());
    if (c.message.empty()) {
      EXPECT_TRUE(status) << status.error();
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error(), "无法打开终端 " + terminal.string() + ": " + c.message);
    }
  }
}

TEST_F(TerminalLaunchTest, CommandRunsInTheFolderThroughARealShell) {
  install("xterm");
  // A real shell leaves no records, so this test watches the file the command writes instead of
  // calling wait_for_records().
  environment.set("SHELL", "/bin/sh");
  const std::string command =
      "printf '%s\\n' \"$PWD\" > result.txt\necho \"it's; done\" >> result.txt";
  ASSERT_TRUE(run("system", command));

  const fs::path result = project / "result.txt";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waiting for the file to exist would be too early, since the first command creates it before
  // the second appends. "done\n" is the last text written. The deadline only bounds a failing run;
  // the comparison below then reports what was there.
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
  // The fake terminal types this into the window. The first line leaves a file only if the kept
  // shell can read its input, and exit then ends that shell.
  environment.set("VELTO_FAKE_TYPE", "echo typed > typed.txt\nexit\n");
  // The full path is needed because PATH holds nothing but the fakes' folder; echo, typed later,
  // is built into bash.
  ASSERT_TRUE(run("system", "/bin/touch ran.txt"));

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The .tty file ends the wait too, so a window that closed without running the typed line fails
  // promptly, with that file's content as the explanation.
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
  // The launch still counts as a success, because the terminal itself started; the folder is
  // entered only later, by the script inside it.
  ASSERT_TRUE(run_in_terminal(TerminalConfig{"system", ""}, missing.string(), "touch ran"));
  // Two records instead of three: the one for the command is absent, and the shell without
  // arguments follows the terminal directly. This is why expect_launch() cannot be used here.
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
  // An empty terminal object behaves like the system kind: xterm is found on PATH and started.
  // Leaving the key out altogether is an error that names the parameter, as the second call shows.
  const CommandResult result = CommandTable::standard().call(
      context, "run_in_terminal",
      {{"terminal", nlohmann::json::object()}, {"dir", project.string()}, {"command", "ls"}});
  ASSERT_TRUE(result) << result.error();
  // A command with nothing to return answers with the JSON text null, not with an empty string.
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
