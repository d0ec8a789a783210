// `velto invoke` end to end: the real binary, a temporary configuration folder, its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/document.hpp"
#include "launch_fixture.hpp"
#include "program_run.hpp"
#include "support/desktop_language.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramOutcome;
using testing::run_program;

Outcome run_velto(const std::vector<std::string>& args, const fs::path& config_home) {
  return run_program(testing::velto_binary(), args, config_home);
}

// Follows one configuration through separate runs of the program, so whatever the last run shows
// must have come from the file.
TEST(VeltoInvoke, RunsCommandsAgainstTheUsersConfiguration) {
  testing::TemporaryFolder home;
  const fs::path file = home.path() / "com.velto.app" / "velto.json";

  Outcome loaded = run_velto({"invoke", "load_config"}, home.path());
  EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
  AppConfig first_start = default_document();
  // With no file yet, the program answers with the defaults but takes the language from the
  // desktop, so the expected document needs the same change.
  first_start.appearance.language = desktop_interface_language();
  EXPECT_EQ(loaded.out, document_compact_text(first_start) + "\n");
  // Loading must not write: the file first appears with save_config.
  EXPECT_FALSE(fs::exists(file));

  Outcome saved = run_velto({"invoke", "save_config",
                             R"({"config":{"projects":[{"id":"p","title":"项目","path":"/x"}]}})"},
                            home.path());
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
  // A command without a result still prints JSON, namely null, so a script can parse every
  // successful answer in this test.
  EXPECT_EQ(saved.out, "null\n");
  ASSERT_TRUE(fs::exists(file));

  loaded = run_velto({"invoke", "load_config"}, home.path());
  EXPECT_EQ(loaded.exit_code, 0);
  EXPECT_NE(loaded.out.find(R"("title":"项目")"), std::string::npos);
  // The saved text named just the projects, while the output is a full document. Parsing the file
  // and writing it compactly gives a comparison that does not depend on how the file is laid out.
  const auto stored = parse_document(testing::read_bytes(file));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(loaded.out, document_compact_text(stored.value()) + "\n");
}

TEST(VeltoInvoke, ErrorsGoToStandardErrorWithExitCodeOne) {
  testing::TemporaryFolder home;
  // The cases fail at different stages: a missing argument, broken JSON, an unknown command, and a
  // command that runs but cannot read its file. Each must leave standard output empty, so that a
  // script never takes an error for an answer.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"invoke", "save_config", "{}"}, "命令 save_config 缺少参数 config\n"},
      {{"invoke", "load_config", "{"},
       "命令参数不是有效的 JSON: EOF while parsing an object at line 1 column 1\n"},
      {{"invoke", "unknown_thing"}, "未知命令: unknown_thing\n"},
      {{"invoke", "import_config", R"({"sourcePath":"/nonexistent/velto.json"})"},
       "无法读取文件: No such file or directory (os error 2)\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_velto(c.args, home.path());
    EXPECT_EQ(outcome.exit_code, 1) << c.args[1];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(VeltoInvoke, VersionAndHelp) {
  testing::TemporaryFolder home;
  const Outcome version = run_velto({"--version"}, home.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "1.0.1\n");
  const Outcome help = run_velto({"--help"}, home.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("velto invoke NAME [JSON-ARGS]"), std::string::npos);
  const Outcome wrong = run_velto({"--bogus"}, home.path());
  // Wrong usage has its own exit code, 2, apart from the 1 of a command that failed.
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("unknown option --bogus"), std::string::npos);
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the case that needs the launch
// fixture gets a suite name of its own.
class VeltoInvokeLaunch : public testing::LaunchFixture {};

// A script that captures the answer reads until the output closes; an editor that kept Velto's
// output would make it wait until the editor is closed.
TEST_F(VeltoInvokeLaunch, AnswersWhileTheStartedEditorRuns) {
  // Set before Velto starts, so that the editor can inherit it through Velto. The file it names
  // does not exist until the last line of the test writes it.
  environment.set("VELTO_FAKE_HOLD", (folder.path() / "released").string());
  const fs::path editor = install("editor");
  const Outcome opened = run_velto(
      {"invoke", "open_in_editor",
       nlohmann::json{{"command", editor.string()}, {"args", {"{path}"}}, {"path", "/p q"}}.dump()},
      folder.path() / "config");
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  EXPECT_EQ(opened.out, "null\n");
  // Velto may answer before the editor has written its record, so the test has to wait for it.
  const std::vector<testing::LaunchRecord> records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u);
  // The path replaces {path} and arrives as one argument, its space intact.
  EXPECT_EQ(records[0].args, std::vector<std::string>{"/p q"});
  // This has to be checked before the file is written below, while the editor is still held.
  EXPECT_TRUE(is_running(records[0].pid)) << "Velto's output closed only when the editor ended";
  testing::write_bytes(folder.path() / "released", "");
}

// The window lives in a module beside the program; a copy of the program without it must say
// so instead of failing somewhere inside the loader, and must still serve everything else.
TEST(VeltoInvoke, WithoutItsWindowModuleTheProgramSaysWhatIsMissing) {
  testing::TemporaryFolder home;
  const fs::path program = home.path() / "velto";
  // Just the program is copied, so the module is missing from the one place the message must name,
  // the program's own folder.
  fs::copy_file(testing::velto_binary(), program);
  // Both a plain start and --automation need the window, so both must give the same message.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--automation"}}) {
    const Outcome window = run_program(program, args, home.path());
    EXPECT_EQ(window.exit_code, 1);
    EXPECT_NE(window.err.find("cannot open a window: the window module velto_window.so is not "
                              "installed (looked for " +
                              (home.path() / "velto_window.so").string()),
              std::string::npos)
        << window.err;
  }
  // This works only if the module is loaded on demand; a program linked to it would not even start
  // here.
  const Outcome version = run_program(program, {"--version"}, home.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "1.0.1\n");
}

}  // namespace
}  // namespace velto
