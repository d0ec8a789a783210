// Opening a folder in an editor: the placeholder fill, the error texts, and a real start of the
// recording fake through the command table.
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "launch/editor.hpp"
#include "test_support.hpp"

#if defined(__linux__)
#include "launch_fixture.hpp"
#endif

namespace velto::launch {
namespace {

namespace fs = std::filesystem;

// Follows an editor launch from the inside out: filling {path} into the arguments, then
// open_in_editor with a recorder in place of a real start, then on Linux the whole command with
// JSON arguments and a fake program. The fake writes down the arguments it received, which shows
// whether the folder's text came through unchanged. Failures are compared as complete messages,
// since that text is what the command returns.
TEST(EditorArguments, FillsEveryPlaceholderAsPlainText) {
#ifdef _WIN32
  const std::string here = ".\\";
#else
  const std::string here = "./";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::vector<std::string> expected;
  };
  // Only the exact text {path} is replaced, wherever it stands: "{pa{path}th}" with X becomes
  // "{paXth}", while "{PATH}" and "{path" stay as they are. The ./ prefix is added only where the
  // argument is {path} alone and the folder starts with a dash.
  const std::vector<Case> cases = {
      {{"--new-window", "{path}"}, "D:\\work\\my app", {"--new-window", "D:\\work\\my app"}},
      {{"--folder={path}", "{path}"}, "/p", {"--folder=/p", "/p"}},
      {{"{path}{path}", "x{path}y"}, "a b", {"a ba b", "xa by"}},
      {{}, "/p", {}},
      {{"--reuse", "{PATH}", "{ path}", "{path"}, "/p", {"--reuse", "{PATH}", "{ path}", "{path"}},
      // The filled-in text is never searched again.
      {{"{path}"}, "{path}", {"{path}"}},
      {{"{pa{path}th}"}, "X", {"{paXth}"}},
      {{"\"{path}\""}, "it's $HOME; x", {"\"it's $HOME; x\""}},
      // A folder passed alone never reads as an option; inside a longer argument it cannot.
      {{"{path}", "--folder={path}"},
       "--install-extension=x",
       {here + "--install-extension=x", "--folder=--install-extension=x"}},
      {{"{path}"}, "-", {here + "-"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor_arguments(c.args, c.path), c.expected);
  }
}

struct StartCall {
  std::string program;
  std::vector<std::string> arguments;
};

TEST(OpenInEditor, BlankCommandStartsNothingAndOtherCommandsPassUnchanged) {
  std::vector<StartCall> calls;
  // The recorder captures this by reference, so assigning a new answer below changes what its next
  // call returns.
  StartResult answer = StartResult::started();
  const ProcessStarter recorder = [&](const std::string& program,
                                      const std::vector<std::string>& arguments) {
    calls.push_back({program, arguments});
    return answer;
  };

  // Blank goes beyond ASCII: the last case consists of an ideographic space and a no-break space.
  for (const std::string blank : {"", "   ", "\t\r\n", "\u3000\u00A0"}) {
    const Status status = open_in_editor(blank, {"{path}"}, "/p", recorder);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "编辑器命令为空");
  }
  EXPECT_TRUE(calls.empty());

  // The blank check does not trim what is passed on: " code " reaches the starter with its spaces.
  EXPECT_TRUE(open_in_editor(" code ", {"-n", "{path}"}, "/my app", recorder));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, " code ");
  EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"-n", "/my app"}));

  // Both kinds of failure get the same prefix, followed by the starter's own text.
  answer = StartResult::not_found("program not found");
  EXPECT_EQ(open_in_editor("code", {}, "/p", recorder).error(),
            "无法启动编辑器: program not found");
  answer = StartResult::failed("Access is denied. (os error 5)");
  EXPECT_EQ(open_in_editor("C:\\code.exe", {}, "/p", recorder).error(),
            "无法启动编辑器: Access is denied. (os error 5)");
}

#if defined(__linux__)

class EditorLaunchTest : public testing::LaunchFixture {
 protected:
  // Goes through the command table, so the checks of missing and mistyped arguments are covered
  // too. Each call gets a new host and state, and nothing carries over between cases.
  CommandResult call(const nlohmann::json& arguments) {
    testing::FolderHost host(folder.path());
    mcp::SharedMcpState state;
    CommandContext context{host, state};
    return CommandTable::standard().call(context, "open_in_editor", arguments);
  }
};

TEST_F(EditorLaunchTest, StartsTheEditorWithTheFolderIntact) {
  const fs::path editor = install("my editor");
  install("fake-code");
  // With only the fixture's folder in PATH, a bare name can find nothing but the installed fakes.
  environment.set("PATH", bin().string());
  // Need not exist: the editor, not the launcher, deals with it.
  const std::string path = "/work/my app/it's \"here\" $HOME; rm -rf x\n统一码";

  // Once by full path, with a space in the file name, and once by bare name through PATH.
  for (const std::string& command : {editor.string(), std::string("fake-code")}) {
    SCOPED_TRACE(command);
    // The fake appends to its record, so the first command's line would otherwise satisfy the wait
    // for the second.
    fs::remove(record_file());
    const CommandResult result = call({{"command", command},
                                       {"args", {"--new-window", "--folder={path}", "{path}"}},
                                       {"path", path}});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->text, "null");
    // The editor runs as a separate process and may write its record after the call has returned.
    const std::vector<testing::LaunchRecord> records = wait_for_records(1);
    ASSERT_EQ(records.size(), 1u);
    // Quotes, $HOME, the semicolon and the newline arrive as typed, which they would not if a
    // shell had read them.
    EXPECT_EQ(records[0].args,
              (std::vector<std::string>{"--new-window", "--folder=" + path, path}));
  }
}

TEST_F(EditorLaunchTest, FailuresCarryThePrefixAndStartNothing) {
  install("fake-code");
  // A file that exists but may not be executed is reported as permission denied, unlike a name
  // that is not found.
  const fs::path plain_file = folder.path() / "editor.txt";
  testing::write_bytes(plain_file, "");
  environment.set("PATH", bin().string());

  // The leading space in " fake-code" is part of the name, so it is not found although fake-code
  // is installed. The last two cases name a program that could start, and fail on their arguments
  // before that.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {{{"command", " fake-code"}, {"args", {"{path}"}}, {"path", "/p"}},
       "无法启动编辑器: program not found"},
      {{{"command", "no-such-editor"}, {"args", nlohmann::json::array()}, {"path", "/p"}},
       "无法启动编辑器: program not found"},
      {{{"command", plain_file.string()}, {"args", {"{path}"}}, {"path", "/p"}},
       "无法启动编辑器: Permission denied (os error 13)"},
      {{{"command", " \t"}, {"args", {"{path}"}}, {"path", "/p"}}, "编辑器命令为空"},
      {{{"command", "fake-code"}, {"args", {"{path}"}}}, "命令 open_in_editor 缺少参数 path"},
      {{{"command", "fake-code"}, {"args", "{path}"}, {"path", "/p"}},
       "命令 open_in_editor 的参数 args 无效: invalid type: string \"{path}\", expected a "
       "sequence"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments.dump());
    const CommandResult result = call(arguments);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), message);
  }
  // One record file serves all the cases, so a start in any of them could show up here.
  EXPECT_FALSE(fs::exists(record_file()));
}

#endif

}  // namespace
}  // namespace velto::launch
