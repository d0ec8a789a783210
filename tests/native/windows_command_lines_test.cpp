// The Windows launchers' plain parts, checked on every platform: command-line quoting against a
// splitter that follows the C runtime's rules, the program search order, and which processes
// the terminal launcher creates for each kind and each failure.
#include <gtest/gtest.h>

#include "launch/windows_command_line.hpp"
#include "launch/windows_console.hpp"

namespace velto::launch {
namespace {

using Strings = std::vector<std::string>;

// How a Windows program splits its command line (the C runtime since 2008, and
// CommandLineToArgvW): the program name up to the closing quote or the first blank; then
// arguments separated by blanks and tabs, where 2n backslashes before a quote give n and the
// quote toggles quoting, 2n+1 give n and a literal quote, other backslashes are literal, and ""
// inside quotes is a literal quote.
Strings split_windows_command_line(const std::string& line) {
  // Takes the program name first, under its own rule without backslash escapes, then loops over
  // the arguments. The index i moves through the line once and is shared by both stages.
  Strings parts;
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    // With no closing quote, end is npos; the length then exceeds what is left, substr cuts it to
    // the rest of the line, and i moves to the end.
    const std::size_t end = line.find('"', i + 1);
    program = line.substr(i + 1, end - i - 1);
    i = end == std::string::npos ? line.size() : end + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      program += line[i++];
  }
  // Added even when empty, so the first element is the program and the arguments start at index 1.
  parts.push_back(program);
  for (;;) {
    // Skips a whole run of blanks, so blanks at the end of the line add no empty argument.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i == line.size()) break;
    std::string argument;
    bool quoted = false;
    // A blank ends the argument only outside quotes. The quoted state can change several times
    // within one argument, as in a" "b, which gives a b.
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++backslashes;
          ++i;
        }
        // Three backslashes and a quote give one backslash and a literal quote. Two and a quote
        // give one backslash and leave the quote unread, so the next round of the loop toggles
        // quoting with it.
        if (i < line.size() && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        // Adds one quote and stays in quoted mode; the check on i + 1 keeps a quote at the very
        // end of the line from reading past it.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    // Reached for "" as well, which opens and closes quoting without adding a character, so an
    // empty argument survives.
    parts.push_back(argument);
  }
  return parts;
}

TEST(WindowsCommandLine, ChildGetsBackExactlyTheArguments) {
  const std::vector<Strings> cases = {
      {},
      {"plain", "-d", "/K"},
      {"", "", "x", ""},
      {"D:\\my app", "C:\\Program Files\\", "C:\\dir\\\\", "\\\\server\\share"},
      {"say \"hi\"", "\"", "\\\"", "a\\\\\"b", "\"\""},
      {"tab\there", "new\nline", "trailing\\", "ends with blank\\ ", " "},
      {"统一码 ünï", "$HOME", "a;b&c|d<e>f^g", "%PATH%", "'single'"},
      {"-Command", "Start-Process -FilePath 'cmd.exe' -ArgumentList @('/K', 'echo \"x\"')"},
  };
  // The empty list covers a line that holds the program alone. The others put quotes, backslashes,
  // blanks and characters special to shells where careless quoting would change or split them.
  for (const Strings& arguments : cases) {
    const std::string line =
        windows_command_line("C:\\Program Files\\Editor\\editor.exe", arguments);
    SCOPED_TRACE(line);
    Strings expected = {"C:\\Program Files\\Editor\\editor.exe"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(split_windows_command_line(line), expected);
  }
}

TEST(WindowsCommandLine, QuotesOnlyWhereNeeded) {
  const std::vector<std::pair<Strings, std::string>> cases = {
      {{"-d", "C:\\a\\b\\"}, "\"wt.exe\" -d C:\\a\\b\\"},
      {{"D:\\my app"}, "\"wt.exe\" \"D:\\my app\""},
      {{"a b\\"}, "\"wt.exe\" \"a b\\\\\""},
      {{"say \"hi\""}, "\"wt.exe\" \"say \\\"hi\\\"\""},
      {{""}, "\"wt.exe\" \"\""},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(windows_command_line("wt.exe", arguments), expected);
  }
}

// cmd.exe reads its command line before starting the program named after /C: an & | < > or ^
// outside its quoted stretches (every '"' toggles one, escaped or not) would split or redirect.
TEST(WindowsCommandLine, CommandPromptSeesNoShellCharacterOutsideItsQuotes) {
  for (const std::string cmd : {"cmd.exe", "CMD", "C:\\Windows\\System32\\Cmd.Exe"}) {
    EXPECT_TRUE(is_command_prompt(cmd)) << cmd;
  }
  // The last part of the path decides, as a whole name: a folder called cmd.exe, a longer name or
  // a further extension does not count.
  for (const std::string other : {"wt.exe", "xcmd.exe", "cmd.exe.bak", "C:\\cmd.exe\\wt.exe"}) {
    EXPECT_FALSE(is_command_prompt(other)) << other;
  }
  // The long argument is quoted for its blanks. The escaped quote before a closes the stretch in
  // cmd.exe's eyes, so the & after it gets a caret; the one after b opens it again, so | > ^ stay
  // as they are. The last argument has no quotes at all and becomes a^&b.
  const std::string line = windows_command_line(
      "cmd.exe", {"/C", "powershell.exe", "-Command", "'echo \"a & b\" | sort > x ^'", "a&b"});
  EXPECT_EQ(command_prompt_command_line(line),
            "\"cmd.exe\" /C powershell.exe -Command \"'echo \\\"a ^& b\\\" | sort > x ^'\" a^&b");
}

TEST(WindowsProgramSearch, BareNamesGetExeAndTheSearchSkipsTheCurrentFolder) {
  EXPECT_TRUE(is_bare_windows_name("wt.exe"));
  EXPECT_TRUE(is_bare_windows_name("code"));
  EXPECT_FALSE(is_bare_windows_name("C:\\Tools\\code.exe"));
  EXPECT_FALSE(is_bare_windows_name("bin/code"));
  // A drive letter without a backslash still names a place, the current folder of that drive, so a
  // colon alone makes a name not bare.
  EXPECT_FALSE(is_bare_windows_name("C:code"));

  const Strings folders =
      windows_search_folders("C:\\Velto", "C:\\Windows\\system32", "C:\\Windows",
                             "C:\\Tools;;\"C:\\Program Files\\Git\\cmd\";C:\\Apps\\;");
  // The three given folders come before those of the path list, in which the empty entry is
  // dropped, the quotes are removed and a closing backslash is kept.
  EXPECT_EQ(folders, (Strings{"C:\\Velto", "C:\\Windows\\system32", "C:\\Windows", "C:\\Tools",
                              "C:\\Program Files\\Git\\cmd", "C:\\Apps\\"}));
  EXPECT_EQ(windows_program_candidates("wt", {"C:\\A", "C:\\B\\"}),
            (Strings{"C:\\A\\wt.exe", "C:\\B\\wt.exe"}));
  EXPECT_EQ(windows_program_candidates("code.cmd", {"C:\\A"}), (Strings{"C:\\A\\code.cmd"}));
}

TEST(WindowsTerminal, KindChoosesTheShell) {
  // Blanks around the kind and the case of its letters do not count.
  for (const std::string kind : {"powershell", " PowerShell ", "POWERSHELL", "\tpowerShell\n"}) {
    EXPECT_EQ(windows_shell_for(kind), WindowsShell::powershell) << kind;
  }
  // Anything else falls to the command prompt, the empty kind included. The last one starts with a
  // full-width letter, which must not be taken for a plain p.
  for (const std::string kind :
       {"pwsh", "cmd", "system", "custom", "", "power shell", "powershell.exe", "ｐowershell"}) {
    EXPECT_EQ(windows_shell_for(kind), WindowsShell::command_prompt) << kind;
  }
}

TEST(WindowsTerminal, PowerShellQuotingDoublesSingleQuotesOnly) {
  EXPECT_EQ(quote_for_powershell("D:\\Bob's work"), "D:\\Bob''s work");
  EXPECT_EQ(quote_for_powershell("''"), "''''");
  // Within single quotes PowerShell expands neither $ nor a backtick, so these must come through
  // unchanged.
  EXPECT_EQ(quote_for_powershell("\"$x\" `y`"), "\"$x\" `y`");
}

// Answers each creation in turn and keeps what was asked for.
class ScriptedStarter {
 public:
  explicit ScriptedStarter(std::vector<StartResult> answers) : answers_(std::move(answers)) {}
  // The returned function holds a pointer to this object, so the object must outlive it.
  ProcessStarter starter() {
    return [this](const std::string& program, const Strings& arguments) {
      calls.push_back({program, arguments});
      // The call is recorded first, so the first call finds size 1 and reads answer 0. A call
      // beyond the script is kept too and gets a failure.
      return calls.size() <= answers_.size() ? answers_[calls.size() - 1]
                                             : StartResult::failed("unexpected");
    };
  }
  std::vector<ProcessCall> calls;

 private:
  std::vector<StartResult> answers_;
};

TEST(WindowsTerminal, StartsWindowsTerminalAndFallsBackOnlyWhenItIsMissing) {
  // The folder and the command sit in single-quoted PowerShell literals, so their own quotes are
  // doubled. The three quotes after hi are the command's last quote, doubled, and the one that
  // closes the literal.
  const std::string cmd_script =
      "Start-Process -FilePath 'cmd.exe' -WorkingDirectory 'D:\\Bob''s work' -ArgumentList "
      "@('/K', 'echo ''hi''')";
  const std::string powershell_script =
      "Start-Process -FilePath 'powershell.exe' -WorkingDirectory 'D:\\Bob''s work' "
      "-ArgumentList @('-NoExit', '-NoProfile', '-ExecutionPolicy', 'Bypass', '-Command', 'echo "
      "''hi''')";
  // Folder and command are separate arguments here, not parts of a script, so their single quotes
  // stay single.
  const ProcessCall cmd_tab = {"wt.exe", {"-d", "D:\\Bob's work", "cmd.exe", "/K", "echo 'hi'"}};
  const ProcessCall powershell_tab = {
      "wt.exe",
      {"-d", "D:\\Bob's work", "powershell.exe", "-NoExit", "-NoProfile", "-ExecutionPolicy",
       "Bypass", "-Command", "echo 'hi'"}};
  const ProcessCall cmd_console = {
      "cmd.exe",
      {"/C", "powershell.exe", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", cmd_script}};
  const ProcessCall powershell_console = {
      "powershell.exe",
      {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", powershell_script}};
  const StartResult started = StartResult::started();
  const StartResult missing = StartResult::not_found("program not found");
  const StartResult denied = StartResult::failed("Access is denied. (os error 5)");

  struct Case {
    std::string kind;
    std::vector<StartResult> answers;
    std::vector<ProcessCall> calls;
    std::string error;  // empty for success
  };
  // A case has as many answers as expected calls. Only a missing wt.exe leads to the console; a
  // denied start ends the attempt after one call, with the error naming the program that failed.
  const std::vector<Case> cases = {
      {"cmd", {started}, {cmd_tab}, ""},
      {" PowerShell ", {started}, {powershell_tab}, ""},
      {"custom", {started}, {cmd_tab}, ""},
      {"cmd", {missing, started}, {cmd_tab, cmd_console}, ""},
      {"powershell", {missing, started}, {powershell_tab, powershell_console}, ""},
      {"powershell",
       {denied},
       {powershell_tab},
       "无法打开 Windows Terminal: Access is denied. (os error 5)"},
      {"cmd", {missing, missing}, {cmd_tab, cmd_console}, "无法打开命令提示符: program not found"},
      {"powershell",
       {missing, denied},
       {powershell_tab, powershell_console},
       "无法打开 PowerShell: Access is denied. (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " / " + std::to_string(c.answers.size()) + " answers");
    ScriptedStarter starter(c.answers);
    // The path in the configuration appears in none of the expected calls, not even for the custom
    // kind.
    const Status status = run_in_windows_console(TerminalConfig{c.kind, "C:\\Alacritty.exe"},
                                                 "D:\\Bob's work", "echo 'hi'", starter.starter());
    EXPECT_EQ(status ? "" : status.error(), c.error);
    EXPECT_EQ(starter.calls, c.calls);
  }
}

// How Windows Terminal reads its arguments: split into commands at every ';' not written '\;'
// (whatever quotes the argument had), then each '\;' in what is left read as ';'.
std::vector<Strings> windows_terminal_commands(const Strings& arguments) {
  // Starts with one empty command, so back() is valid from the first argument on.
  std::vector<Strings> commands(1);
  for (const std::string& argument : arguments) {
    std::string part;
    for (std::size_t i = 0; i < argument.size(); ++i) {
      // Looks back one character, so a semicolon after two backslashes counts as escaped too.
      if (argument[i] == ';' && (i == 0 || argument[i - 1] != '\\')) {
        if (!part.empty()) commands.back().push_back(part);
        commands.emplace_back();
        part.clear();
      } else {
        part += argument[i];
      }
    }
    // Keeps an argument that was empty from the start, but adds nothing when a semicolon ended the
    // argument and left no text after it.
    if (!part.empty() || argument.empty()) commands.back().push_back(part);
  }
  for (Strings& command : commands) {
    for (std::string& argument : command) {
      // Removes one backslash and goes on behind the semicolon. A folder D:\x\;y written as
      // D:\x\\;y therefore reads back with its own backslash.
      for (std::size_t at = argument.find("\\;"); at != std::string::npos;
           at = argument.find("\\;", at + 1)) {
        argument.erase(at, 1);
      }
    }
  }
  return commands;
}

TEST(WindowsTerminal, SemicolonsStayInTheOneTabsFolderAndCommand) {
  struct Case {
    std::string dir;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"D:\\my app", "npm i; npm run dev"},
      {"D:\\a;b\\", "echo \"x;y\";"},
      {"D:\\x\\;y", ";;"},
      {"D:\\;", "echo \\; dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " / " + c.command);
    for (const WindowsShell shell : {WindowsShell::command_prompt, WindowsShell::powershell}) {
      const ProcessCall tab = windows_terminal_call(shell, c.dir, c.command);
      const std::vector<Strings> commands = windows_terminal_commands(tab.arguments);
      // A semicolon left unescaped would open a second command here. ASSERT stops the test before
      // the elements are read by index.
      ASSERT_EQ(commands.size(), 1u) << ::testing::PrintToString(tab.arguments);
      const Strings& read = commands.front();
      // The least is -d, the folder, the shell and the command. The program is not in this list,
      // so the folder is at index 1.
      ASSERT_GE(read.size(), 4u);
      EXPECT_EQ(read[1], c.dir);
      EXPECT_EQ(read.back(), c.command);
    }
  }
  // The exact text wt.exe gets, and the console, which splits nothing, gets the command as it is.
  EXPECT_EQ(windows_terminal_call(WindowsShell::command_prompt, "D:\\a;b", "npm i; npm run dev"),
            (ProcessCall{"wt.exe", {"-d", "D:\\a\\;b", "cmd.exe", "/K", "npm i\\; npm run dev"}}));
  EXPECT_EQ(console_fallback_call(WindowsShell::powershell, "D:\\a;b", "npm i; npm run dev")
                .arguments.back(),
            "Start-Process -FilePath 'powershell.exe' -WorkingDirectory 'D:\\a;b' -ArgumentList "
            "@('-NoExit', '-NoProfile', '-ExecutionPolicy', 'Bypass', '-Command', 'npm i; npm run "
            "dev')");
}

TEST(WindowsTerminal, BlankCommandStartsNothingAndBlanksAroundACommandStay) {
  // One starter with one answer serves the whole test: a blank command that started something
  // would leave a recorded call and use up the answer meant for the last command.
  ScriptedStarter starter({StartResult::started()});
  // The last one is an ideographic space, so blank covers more than the ASCII characters.
  for (const std::string blank : {"", "   ", "\r\n\t", "\u3000"}) {
    const Status status =
        run_in_windows_console({"cmd", ""}, "D:\\my app", blank, starter.starter());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "启动命令为空");
  }
  EXPECT_TRUE(starter.calls.empty());

  // The empty kind takes the command prompt, and the leading blank of the command must reach the
  // call below untrimmed.
  ASSERT_TRUE(run_in_windows_console({"", ""}, "D:\\my app", " npm start", starter.starter()));
  ASSERT_EQ(starter.calls.size(), 1u);
  EXPECT_EQ(starter.calls[0],
            (ProcessCall{"wt.exe", {"-d", "D:\\my app", "cmd.exe", "/K", " npm start"}}));
}

}  // namespace
}  // namespace velto::launch
