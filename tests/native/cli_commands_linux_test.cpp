// `velto run`, `velto open` and `velto list` end to end: the real program on a configuration in
// a temporary folder, with recording fakes standing in for the terminal, the shell and the
// editors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/card_list.hpp"
#include "config/document.hpp"
#include "launch_fixture.hpp"
#include "program_run.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramOutcome;
using testing::run_program;

// Takes the configuration home and the current folder from the caller and saves nothing first, so
// a test can start the program on a document it wrote itself, even one that does not parse.
Outcome run_velto(const std::vector<std::string>& args, const fs::path& config_home,
                  const fs::path& current_folder) {
  return run_program(testing::velto_binary(), args, config_home, current_folder);
}

// Gives each test a document in memory, `config`, with one card, one terminal and two editors. A
// test edits that member and calls velto(), which writes it to disk and then starts the program.
// The program is a separate process that sees only the file and the environment, so an edit made
// after a run counts from the next one, and whatever the program stored has to be read back from
// the file.
class CardCommandsTest : public testing::LaunchFixture {
 protected:
  CardCommandsTest() {
    // Only the fakes can be found: the machine's own terminals and editors stay out.
    environment.set("PATH", bin().string());
    environment.unset("TERMINAL");
    // The shell is handed to the program by full path in SHELL, so its name need not be found
    // through PATH.
    shell = install("fake-shell", folder.path() / "shells");
    environment.set("SHELL", shell.string());
    // With HOME at the temporary folder, "~/web site" names the card's folder.
    environment.set("HOME", folder.path().string());
    // The space in the name shows up any step that joins arguments into one line and splits them
    // again.
    project = folder.path() / "web site";
    fs::create_directories(project);

    const std::string terminal = install("my-terminal").string();
    config.terminals = {{"mine", "Mine", "custom", terminal}};
    config.default_terminal_id = "mine";
    config.terminal = TerminalConfig{"custom", terminal};
    // `{path}` stands for the card's stored path: with e1 the editor is started with
    // "--new-window" and then the folder.
    config.editors = {{"e1", "Main", install("main-editor").string(), {"--new-window", "{path}"}},
                      {"e2", "Other", install("other-editor").string(), {"{path}"}}};
    config.default_editor_id = "e1";
    Project web;
    web.id = "p1";
    web.title = "Web Site";
    // Stored with a trailing separator: the launchers get the path exactly as stored.
    web.path = project.string() + "/";
    // The default is the second preset, so a run that names none proves that default_preset_id is
    // followed and not the list order. The blanks around its command must reach the shell
    // unchanged.
    web.presets = {{"s1", "Build", "make all"}, {"s2", "Dev", " npm run dev "}};
    web.default_preset_id = "s2";
    config.projects.push_back(web);
  }

  // Replaces the whole file with `config`, whose cards carry no last-opened stamp. A stamp written
  // by an earlier run is wiped that way, so stored_stamp() tells about the latest run alone.
  void save() {
    const fs::path file = folder.path() / "config" / "com.velto.app" / "velto.json";
    fs::create_directories(file.parent_path());
    testing::write_bytes(file, document_file_text(config));
  }

  // The program runs in the temporary folder, so a relative card name such as "./web site/"
  // resolves against it.
  Outcome velto(const std::vector<std::string>& args) {
    save();
    return run_velto(args, folder.path() / "config", folder.path());
  }

  // When the stored document says card p1 was last launched or opened.
  std::optional<std::int64_t> stored_stamp() const {
    // Reads the file and not `config`, because the program's changes exist only on disk.
    const auto stored = parse_document(
        testing::read_bytes(folder.path() / "config" / "com.velto.app" / "velto.json"));
    // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. The failure also keeps an unreadable file from passing as "no
    // stamp" in tests that expect nullopt.
    if (!stored) ADD_FAILURE() << stored.error();
    return stored ? stored.value().projects.at(0).last_opened_at : std::nullopt;
  }

  // Never refreshed from the file; save() writes it out as it stands.
  AppConfig config;
  fs::path shell;
  fs::path project;
};

// The terminal is held until the test releases it: the program must have answered by then.
TEST_F(CardCommandsTest, RunStartsThePresetInTheDocumentsTerminalAndReturnsAtOnce) {
  // Four ways to name the same card: title, id, relative folder and home folder. Where a preset is
  // named, its case differs from the stored name.
  const struct {
    std::vector<std::string> args;
    std::string command;
  } cases[] = {
      {{"run", "web site"}, " npm run dev "},
      {{"run", "p1", "bUILD"}, "make all"},
      {{"run", "./web site/"}, " npm run dev "},
      {{"run", "~/web site", "dev"}, " npm run dev "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // Records from the previous case would be counted by wait_for_records(), so each case starts
    // without the file.
    fs::remove(record_file());
    const fs::path released = folder.path() / "released";
    // The previous case created this file to let its terminal go; left in place, it would release
    // the next terminal at once and the check that velto did not wait would prove nothing.
    fs::remove(released);
    environment.set("VELTO_FAKE_HOLD", released.string());
    environment.set("VELTO_FAKE_EXEC", "/bin/sh");
    const Outcome outcome = velto(c.args);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(stored_stamp(), std::nullopt) << "a launch marks the card as recently used";
    std::vector<testing::LaunchRecord> records = wait_for_records(1);
    ASSERT_EQ(records.size(), 1u);
    // Has to come before `released` is written: velto has exited by now, and the terminal it
    // started must still be alive.
    EXPECT_TRUE(is_running(records[0].pid)) << "velto waited for the terminal";
    EXPECT_EQ(records[0].name, "my-terminal");
    const std::vector<std::string>& args = records[0].args;
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[0], "-e");
    EXPECT_EQ(args[1], "/bin/sh");
    // Folder, command and shell travel as arguments of their own, so the space in "web site" and
    // the blanks around " npm run dev " survive without quoting.
    EXPECT_EQ(
        std::vector<std::string>(args.begin() + 4, args.end()),
        (std::vector<std::string>{"velto", project.string() + "/", c.command, shell.string()}));
    testing::write_bytes(released, "");
    // The shell runs the command in the folder, then stays as the window's shell.
    records = wait_for_records(3);
    // One record from the terminal and two from the shell: first with -i -c and the command, then
    // with no arguments at all, as the shell that stays.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].args, (std::vector<std::string>{"-i", "-c", c.command}));
    // The recorded folder has no trailing separator although the stored path has one, so the
    // comparison is with `project` itself.
    EXPECT_EQ(fs::path(records[1].cwd), project);
    EXPECT_TRUE(records[2].args.empty());
  }
}

TEST_F(CardCommandsTest, OpenStartsTheCardsEditorOnItsFolderAndReturnsAtOnce) {
  // Not created until the loop is over, so every editor started here is still held when its case
  // asks whether it is running.
  const fs::path released = folder.path() / "released";
  environment.set("VELTO_FAKE_HOLD", released.string());
  // A card without an editor id and one with an empty id both get the default, e1; "e2" picks the
  // other editor and its own argument list.
  const struct {
    std::optional<std::string> editor_id;
    std::string name;
    std::vector<std::string> args;
  } cases[] = {
      {std::nullopt, "main-editor", {"--new-window", project.string() + "/"}},
      {"", "main-editor", {"--new-window", project.string() + "/"}},
      {"e2", "other-editor", {project.string() + "/"}},
  };
  for (const auto& c : cases) {
    fs::remove(record_file());
    config.projects[0].editor_id = c.editor_id;
    const Outcome outcome = velto({"open", "WEB SITE"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_NE(stored_stamp(), std::nullopt);
    const std::vector<testing::LaunchRecord> records = wait_for_records(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, c.name);
    EXPECT_EQ(records[0].args, c.args);
    EXPECT_TRUE(is_running(records[0].pid)) << "velto waited for the editor";
  }
  testing::write_bytes(released, "");
}

TEST_F(CardCommandsTest, FailuresExitWithOneAndTheirTextAndStartNothing) {
  // Shares its title with p1 except for case, so "WEB SITE" is ambiguous and the cases below name
  // this card by id. Its presets "Dev" and "dev" clash in the same way, and "Blank" holds only
  // spaces.
  Project twin;
  twin.id = "p2";
  twin.title = "web site";
  twin.path = "/srv/twin";
  twin.editor_id = "removed-editor";
  twin.presets = {{"t1", "Blank", "  "}, {"t2", "Dev", "a"}, {"t3", "dev", "b"}};
  config.projects.push_back(twin);
  // Has no presets, no default preset and no editor id, so it opens only as long as the document
  // has a default editor.
  Project bare;
  bare.id = "p3";
  bare.title = "Bare";
  bare.path = "/srv/bare";
  config.projects.push_back(bare);
  const std::string missing_terminal = (folder.path() / "no-such-terminal").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
    // The initializer lets a case leave out its third field; the document is then saved as the
    // test set it up.
    std::function<void(AppConfig&)> change = [](AppConfig&) {};
  } cases[] = {
      {{"run", "nothing"},
       "velto: no card has the id or title \"nothing\" or the folder " +
           (folder.path() / "nothing").string() + "\n"},
      {{"open", "WEB SITE"},
       "velto: \"WEB SITE\" matches 2 cards:\n  p1  Web Site\n  p2  web site\n"},
      {{"run", "bare"},
       "velto: launch command is empty: card \"Bare\" (p3) has no default preset\n"},
      {{"run", "p2", "blank"},
       "velto: launch command is empty: preset \"Blank\" of card \"web site\" (p2)\n"},
      {{"run", "p2", "DEV"}, "velto: card \"web site\" (p2) has 2 presets named \"DEV\"\n"},
      {{"run", "p1", "test"},
       "velto: card \"Web Site\" (p1) has no preset named \"test\" (presets: Build, Dev)\n"},
      {{"run", "p3", "x"}, "velto: card \"Bare\" (p3) has no preset named \"x\" (presets: none)\n"},
      // A card whose editor was removed does not fall back to the default one.
      {{"open", "p2"}, "velto: no editor configured for card \"web site\" (p2)\n"},
      {{"open", "p3"},
       "velto: no editor configured for card \"Bare\" (p3)\n",
       [](AppConfig& c) { c.default_editor_id.reset(); }},
      {{"open", "p1"},
       "无法启动编辑器: program not found\n",
       [](AppConfig& c) { c.editors[0].command = "no-such-editor"; }},
      {{"run", "p1"},
       "无法打开终端 " + missing_terminal + ": No such file or directory (os error 2)\n",
       [&](AppConfig& c) { c.terminals[0].command = missing_terminal; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // The change is made to the fixture's own document, since that is what velto() saves. It is
    // put back before the checks, so no case sees the edit of another.
    const AppConfig kept = config;
    c.change(config);
    const Outcome outcome = velto(c.args);
    config = kept;
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(stored_stamp(), std::nullopt) << "a failed launch is not a use";
  }
  // Nothing removes the record file between the cases, so one look at the end covers them all.
  EXPECT_TRUE(read_records().empty());
}

TEST_F(CardCommandsTest, AnUnreadableDocumentIsReportedAsTheStoreReportsIt) {
  const fs::path file = folder.path() / "config" / "com.velto.app" / "velto.json";
  fs::create_directories(file.parent_path());
  testing::write_bytes(file, "{");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"run", "p1"}, {"open", "p1"}, {"list"}, {"list", "--json"}}) {
    // Calls run_velto() directly, because velto() would first replace the broken file with a valid
    // document.
    const Outcome outcome = run_velto(args, folder.path() / "config", folder.path());
    EXPECT_EQ(outcome.exit_code, 1) << args[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "配置文件解析失败: EOF while parsing an object at line 1 column 1\n");
  }
  // The file keeps its bytes: none of the four commands may put a default document in place of one
  // it cannot read.
  EXPECT_EQ(testing::read_bytes(file), "{");
  EXPECT_TRUE(read_records().empty());
}

TEST_F(CardCommandsTest, ListPrintsTheTableOrTheRecords) {
  const Outcome table = velto({"list"});
  EXPECT_EQ(table.exit_code, 0) << table.err;
  EXPECT_EQ(table.out, cli::card_table(config));
  // The literal pins the layout apart from card_table(): two spaces between columns and "-" for a
  // card without a category.
  EXPECT_EQ(table.out, "p1  Web Site  -  " + project.string() + "/\n");

  const Outcome records = velto({"list", "--json"});
  EXPECT_EQ(records.exit_code, 0) << records.err;
  // Both sides are parsed first, so the line breaks and indents of the listing do not count, only
  // the records.
  EXPECT_EQ(nlohmann::json::parse(records.out),
            nlohmann::json::parse(json::to_text(config.projects, json::Writer::Layout::Compact)));
}

TEST_F(CardCommandsTest, OutputThatCannotBeWrittenFails) {
  save();
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"list", "velto: cannot write the list to standard output\n"},
      {"invoke load_config", "velto: cannot write the result to standard output\n"},
  };
  const fs::path err = folder.path() / "err";
  for (const auto& c : cases) {
    // Goes through a shell for the redirection: on Linux a write to /dev/full fails with "no space
    // left on device". The error text is sent to a file so that it can be compared.
    const std::string command = "XDG_CONFIG_HOME='" + (folder.path() / "config").string() + "' " +
                                testing::velto_binary() + " " + c.arguments + " >/dev/full 2>'" +
                                err.string() + "'";
    // std::system returns a wait status, not an exit code. Anything but a normal exit becomes -1
    // and cannot match the expected 1.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.arguments;
    EXPECT_EQ(testing::read_bytes(err), c.err);
  }
}

TEST_F(CardCommandsTest, WrongArgumentsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"run"}, "velto: run takes CARD and optional PRESET\n"},
      {{"run", "a", "b", "c"}, "velto: run takes CARD and optional PRESET\n"},
      {{"open"}, "velto: open takes CARD\n"},
      {{"open", "a", "b"}, "velto: open takes CARD\n"},
      {{"list", "--yaml"}, "velto: list takes only --json\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = velto(c.args);
    // Exit code 2 tells wrong usage from a command that was understood but failed, which exits
    // with 1.
    EXPECT_EQ(outcome.exit_code, 2);
    // After the message come an empty line and the usage text, which begins with "Velto ".
    EXPECT_TRUE(outcome.err.starts_with(c.message + "\nVelto ")) << outcome.err;
  }
  const Outcome help = velto({"--help"});
  for (const char* form : {"velto run CARD [PRESET]", "velto open CARD", "velto list [--json]"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
}

// The completion installed with the program reads the cards through `velto list --json`;
// titles and names reach the command line quoted, never run.
TEST_F(CardCommandsTest, BashCompletionOffersTitlesAndTheCardsPresetNames) {
  config.projects[0].presets.push_back({"s3", "Deploy \"prod\" $(touch pwned)", "deploy"});
  Project other;
  other.id = "p2";
  other.title = "Weird $(touch pwned) 'name'";
  other.path = "/srv/other";
  config.projects.push_back(other);
  save();
  // The completion calls the program by the name `velto`, so that name has to be on the PATH.
  fs::create_symlink(testing::velto_binary(), bin() / "velto");
  environment.set("PATH", bin().string() + ":/usr/bin:/bin");
  const std::string script = testing::test_data_dir().parent_path().parent_path() / "packaging" /
                             "linux" / "velto.bash-completion";
  // Does what bash does on Tab: the first argument is the script to source, the rest become the
  // words typed so far, and the last of them is the one being completed. For velto, run and an
  // empty word, $# is 3 and COMP_CWORD is 2. The offers are printed one to a line.
  const std::string offer =
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _velto; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"velto", "li"}, "list\n"},
      {{"velto", "run", ""}, "Web\\ Site\nWeird\\ \\$\\(touch\\ pwned\\)\\ \\'name\\'\n"},
      {{"velto", "open", "we"}, "Web\\ Site\nWeird\\ \\$\\(touch\\ pwned\\)\\ \\'name\\'\n"},
      {{"velto", "run", "web\\ site", ""},
       "Build\nDev\nDeploy\\ \\\"prod\\\"\\ \\$\\(touch\\ pwned\\)\n"},
      {{"velto", "run", "p1", "d"}, "Dev\nDeploy\\ \\\"prod\\\"\\ \\$\\(touch\\ pwned\\)\n"},
      {{"velto", "list", ""}, "--json\n"},
  };
  for (const auto& c : cases) {
    // After -c and its text, bash takes the next argument as $0; "bash" fills that place so that
    // the script becomes $1.
    std::vector<std::string> args = {"-c", offer, "bash", script};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Outcome outcome = run_program("/bin/bash", args, folder.path() / "config", folder.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.offered) << c.words.back();
  }
  // Every case ran in this folder, so a title or preset name that was executed would have left its
  // file here.
  EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
}

}  // namespace
}  // namespace velto
