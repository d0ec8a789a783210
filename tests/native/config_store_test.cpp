/*
 * Exercises loading, saving, exporting, importing and merging of the configuration against real
 * files in a temporary folder. The fixture supplies that folder and a host pointing into it; tests
 * plant raw bytes or save a document, run one operation, then compare both the answer and the
 * bytes left on disk. Failing operations are checked for their exact or characteristic error text
 * and for leaving the stored file as it was. The window tests follow a longer path: a load hands
 * out a revision, and a later save passes it back so that changes made in between can be merged.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "config/store.hpp"
#include "support/file_lock.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// googletest builds a new fixture object for each test, so no file carries over from one test to
// the next. The configuration folder itself is not created here, which lets tests start from a
// true first run.
class ConfigStore : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "config" / "com.velto.app"; }
  fs::path file() const { return folder() / "velto.json"; }
  // Writes the bytes directly, not through save_config, so a test can plant content that the store
  // itself would never produce.
  void store(const std::string& bytes) {
    fs::create_directories(folder());
    write_bytes(file(), bytes);
  }

  // Must stay declared before host_: members are initialised in declaration order, and host_ calls
  // folder(), which reads this one.
  testing::TemporaryFolder temp_;
  testing::FolderHost host_{folder()};
};

TEST_F(ConfigStore, FirstStartCreatesTheFolderButNoFile) {
  const auto config = load_config(host_);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config.value(), default_document());
  EXPECT_EQ(config.value().default_terminal_id, "cmd");
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ConfigStore, SavedDocumentLoadsBackAndIsIndented) {
  AppConfig config = default_document();
  config.projects.push_back({"p1",
                             "Site",
                             "",
                             "/srv/site",
                             "",
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             "category-1",
                             {},
                             std::nullopt,
                             std::nullopt});
  ASSERT_TRUE(save_config(host_, config).ok());
  const auto loaded = load_config(host_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value(), config);
  const std::string text = read_bytes(file());
  EXPECT_EQ(text, document_file_text(config));
  // An unset optional is written as null, not left out. The six spaces are three levels of two:
  // document, projects array, project.
  EXPECT_NE(text.find("\n      \"icon\": null,\n"), std::string::npos);
}

TEST_F(ConfigStore, EmptyObjectDiffersFromNoFile) {
  store("{}");
  const auto config = load_config(host_);
  ASSERT_TRUE(config.ok()) << config.error();
  // A missing file yields the default document with terminal "cmd"; an existing {} yields plain
  // field defaults, where no default terminal is set.
  EXPECT_EQ(config.value(), AppConfig{});
  EXPECT_EQ(config.value().default_terminal_id, std::nullopt);
  EXPECT_EQ(config.value().terminal.kind, "system");
}

TEST_F(ConfigStore, UnreadableFilesFailAndStayUntouched) {
  // An empty export_error means that the export is expected to succeed although loading fails. The
  // columns count from 1: the unfinished list ends after its 14 characters, and the missing title
  // is noticed at the project's closing brace, column 35.
  const struct {
    std::string bytes;
    std::string error;
    std::string export_error;
  } cases[] = {
      {"\xEF\xBB\xBF{}", "配置文件解析失败: expected value at line 1 column 1", ""},
      {"{\"projects\": [", "配置文件解析失败: EOF while parsing a list at line 1 column 14", ""},
      {"{\"projects\":[{\"id\":\"p\",\"path\":\"/x\"}]}",
       "配置文件解析失败: missing field `title` at line 1 column 35", ""},
      {"{\"x\":\"\xFF\"}", "stream did not contain valid UTF-8",
       "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    store(c.bytes);
    const auto config = load_config(host_);
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error(), c.error);
    EXPECT_EQ(read_bytes(file()), c.bytes);

    // Export hands the user their file as it is, even one the reader rejects, as long as it
    // is text.
    const fs::path exported = temp_.path() / "exported.json";
    // Earlier cases leave an export here, which would spoil the check that the non-UTF-8 case
    // creates no file. Removing an absent file is not an error.
    fs::remove(exported);
    const Status status = export_config(host_, exported.string());
    if (c.export_error.empty()) {
      ASSERT_TRUE(status.ok()) << status.error();
      EXPECT_EQ(read_bytes(exported), c.bytes);
    } else {
      EXPECT_EQ(status.error(), c.export_error);
      EXPECT_FALSE(fs::exists(exported));
    }
  }
}

TEST_F(ConfigStore, SavingOverAnUnreadableFileKeepsACopyOnce) {
  store("{ my hand edit");
  ASSERT_TRUE(save_config(host_, default_document()).ok());
  // By now the first save has put a valid document in place, so this one has nothing to set aside
  // and must not add a second copy.
  ASSERT_TRUE(save_config(host_, default_document()).ok());
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(folder())) {
    // Matched by prefix because the rest of the copy's name is not fixed by this test.
    if (entry.path().filename().string().starts_with("velto.json.invalid-")) {
      copies.push_back(entry.path());
    }
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_bytes(copies[0]), "{ my hand edit");
  EXPECT_EQ(read_bytes(file()), document_file_text(default_document()));
}

TEST_F(ConfigStore, ExportWithoutFileWritesTheDefaultDocument) {
  const fs::path target = temp_.path() / "out.json";
  write_bytes(target, "old content that is longer than nothing");
  ASSERT_TRUE(export_config(host_, target.string()).ok());
  EXPECT_EQ(read_bytes(target), document_file_text(default_document()));
  // Exporting the default document must not store it as a side effect.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ConfigStore, ExportFailuresNameTheSystemError) {
  const auto into_missing_folder =
      export_config(host_, (temp_.path() / "missing" / "out.json").string());
  ASSERT_FALSE(into_missing_folder.ok());
  // The expected text depends on the platform: the first argument is the errno value, the second
  // the Windows error code.
  EXPECT_EQ(into_missing_folder.error(), testing::os_error(ENOENT, 3));  // ERROR_PATH_NOT_FOUND

  const fs::path directory = temp_.path() / "a-folder";
  fs::create_directory(directory);
  const auto onto_folder = export_config(host_, directory.string());
  ASSERT_FALSE(onto_folder.ok());
  EXPECT_EQ(onto_folder.error(), testing::os_error(EISDIR, 5));  // ERROR_ACCESS_DENIED
  EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(ConfigStore, ImportNormalisesAndStores) {
  const fs::path source = temp_.path() / "import.json";
  write_bytes(source, R"({"projects":[],"extra":1,"terminal":{"kind":"powershell"}})");
  const auto imported = import_config(host_, source.string());
  ASSERT_TRUE(imported.ok()) << imported.error();
  // What the import should amount to: the unknown key "extra" is dropped, the terminal kind is
  // kept with an empty second field, and everything absent from the source, such as the terminals,
  // takes its field default.
  AppConfig expected;
  expected.terminal = {"powershell", ""};
  EXPECT_EQ(imported.value(), expected);
  EXPECT_EQ(imported.value().terminals, default_terminals());
  EXPECT_EQ(read_bytes(file()), document_file_text(expected));
  EXPECT_EQ(read_bytes(file()).find("extra"), std::string::npos);
  const auto loaded = load_config(host_);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), imported.value());
}

TEST_F(ConfigStore, ImportFailuresWriteNothing) {
  const fs::path invalid = temp_.path() / "invalid.json";
  write_bytes(invalid, R"({"projects":[{"id":"p"}]})");
  const fs::path not_utf8 = temp_.path() / "latin1.json";
  // The byte E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is invalid.
  write_bytes(not_utf8, "{\"x\":\"caf\xE9\"}");
  const struct {
    fs::path source;
    std::string error;
  } cases[] = {
      {temp_.path() / "absent.json", "无法读取文件: " + testing::os_error(ENOENT, 2)},
      {not_utf8, "无法读取文件: stream did not contain valid UTF-8"},
      {invalid, "配置文件格式不正确: missing field `title` at line 1 column 23"},
  };
  for (const auto& c : cases) {
    const auto imported = import_config(host_, c.source.string());
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), c.error);
    // No test step stored a file beforehand, so its absence shows that the failed import wrote
    // nothing. The prefix of the error tells a source that could not be read from one that could
    // not be parsed.
    EXPECT_FALSE(fs::exists(file()));
  }
}

// The system reads a path up to its first NUL, so each of these paths, cut there, names a real
// file or folder: the operation must not reach it.
TEST_F(ConfigStore, PathsWithANulNeverReachTheSystemCutShort) {
  // The stored document has a project and the other file holds the default one. As they differ, an
  // export or import that got through to the shortened path would change one of the two files
  // visibly.
  store(R"({"projects":[{"id":"stored","title":"Stored","path":"/stored"}]})");
  const std::string stored = read_bytes(file());
  const fs::path other = temp_.path() / "other.json";
  const std::string other_text = document_file_text(default_document());
  write_bytes(other, other_text);
  // The explicit length 5 keeps the NUL and ".bak"; built from the literal alone, the string would
  // end at the NUL and be empty.
  const std::string cut_to_other = other.string() + std::string("\0.bak", 5);

  const struct {
    const char* label;
    std::function<std::string()> run;
    std::string error;
  } cases[] = {
      {"export",
       [&] {
         const Status status = export_config(host_, cut_to_other);
         return status ? std::string("ok") : status.error();
       },
       "Invalid argument (os error 22)"},
      {"import",
       [&] {
         const auto imported = import_config(host_, cut_to_other);
         return imported ? std::string("ok") : imported.error();
       },
       "无法读取文件: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(), c.error) << c.label;
    EXPECT_EQ(read_bytes(other), other_text) << c.label;
    EXPECT_EQ(read_bytes(file()), stored) << c.label;
  }

  // Cut at the NUL, both paths would name the existing temporary folder, so an empty result shows
  // that they were rejected whole.
  const std::string folder_text = temp_.path().string();
  EXPECT_TRUE(
      filter_dirs({folder_text + std::string("\0", 1), folder_text + std::string("\0/missing", 9)})
          .empty());
}

TEST_F(ConfigStore, FailingPathResolutionIsReported) {
  // Overrides only the folder lookup, so the error has to travel from the host through load and
  // save unchanged.
  struct NoFolderHost : testing::FolderHost {
    NoFolderHost() : FolderHost("") {}
    Result<fs::path> config_folder() const override { return fail("no configuration folder"); }
  } host;
  EXPECT_EQ(load_config(host).error(), "no configuration folder");
  EXPECT_EQ(save_config(host, AppConfig{}).error(), "no configuration folder");

  // A configuration folder that cannot be created because a file stands in its way.
  write_bytes(temp_.path() / "blocker", "");
  // The parent of this folder is a regular file, so creating the folder fails with "not a
  // directory" on POSIX systems.
  testing::FolderHost blocked(temp_.path() / "blocker" / "com.velto.app");
  EXPECT_EQ(load_config(blocked).error(), testing::os_error(ENOTDIR, 3));  // ERROR_PATH_NOT_FOUND
}

TEST_F(ConfigStore, FilterDirsKeepsExistingFoldersInOrder) {
  const fs::path projects = temp_.path() / "projects";
  fs::create_directories(projects / "alpha");
  fs::create_directories(projects / path_from_utf8("项目 β"));
  write_bytes(projects / "notes.txt", "");
  const std::string alpha = path_to_utf8(projects / "alpha");
  const std::string beta = path_to_utf8(projects / path_from_utf8("项目 β"));

  const std::vector<FolderEntry> entries = filter_dirs({
      alpha,
      (projects / "notes.txt").string(),
      (projects / "missing").string(),
      beta + "/",
      alpha,
      alpha + "/.",
      "/",
      alpha + "/..",
      "",
  });
  // The file, the missing path and the empty string drop out, while order, duplicates and the
  // spelling of each path stay. The label is the last real component, so a trailing "/" or "/."
  // still gives the folder's name; "/" and a path ending in ".." have no such name and show the
  // path itself.
  const std::vector<FolderEntry> expected = {
      {alpha, "alpha"}, {beta + "/", "项目 β"},         {alpha, "alpha"}, {alpha + "/.", "alpha"},
      {"/", "/"},       {alpha + "/..", alpha + "/.."},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(filter_dirs({}).empty());
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

Project named_card(const std::string& id, const std::string& title) {
  Project project;
  project.id = id;
  project.title = title;
  project.path = "/src/" + id;
  return project;
}

// Joins the titles in document order with single spaces, so one comparison covers both which
// projects exist and their order.
std::string titles(const AppConfig& config) {
  std::string text;
  for (const Project& project : config.projects)
    text += (text.empty() ? "" : " ") + project.title;
  return text;
}

// The window's save keeps what an agent wrote since the window loaded, whichever process loaded
// and whichever saves, and answers what it wrote.
TEST_F(ConfigStore, WindowSavesMergeWithWhatChangedSinceTheirLoad) {
  AppConfig start = default_document();
  start.projects = {named_card("a", "A"), named_card("b", "B")};
  ASSERT_TRUE(save_config(host_, start));
  // The revision stands for the document as loaded here; the merge later uses that document as the
  // base for telling who changed what.
  auto loaded = load_config_with_revision(host_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value().config, start);

  // An agent retitles b and adds c after the window loaded.
  ASSERT_TRUE(edit_config(host_, [](AppConfig& document) {
    document.projects[1].title = "Agent";
    document.projects.push_back(named_card("c", "C"));
    return Status();
  }));
  // The window retitles a, from the document it loaded.
  AppConfig page = loaded.value().config;
  // The page still says "B" for the second project and lacks c. Compared with the base "A B", its
  // only change is the first title, so the stored "A Agent C" becomes "Page Agent C" and nothing
  // of the agent's is undone.
  page.projects[0].title = "Page";
  auto saved = save_config_merged(host_, page, loaded.value().revision);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(titles(saved.value().config), "Page Agent C");
  EXPECT_EQ(load_config(host_).value(), saved.value().config);
  auto reloaded = load_config_with_revision(host_);
  // The revision answered by a save equals the one a fresh load gives, so the window can go on
  // from it without loading again.
  EXPECT_EQ(reloaded.value().revision, saved.value().revision);

  // A second save from the same old revision still merges: its base was kept.
  page.projects[0].title = "Again";
  // Against the base, the stored title went from "A" to "Page" and the page's from "A" to "Again".
  // Both sides changed the same field, and the saving page wins.
  saved = save_config_merged(host_, page, loaded.value().revision);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(titles(saved.value().config), "Again Agent C");
}

TEST_F(ConfigStore, WindowSavesThatCannotMergeWriteNothing) {
  ASSERT_TRUE(save_config(host_, default_document()));
  const std::string stored = read_bytes(file());
  const struct {
    const char* label;
    std::string revision;
    std::string error;
  } cases[] = {
      {"a revision never handed out", "12-abcdef", "load it again"},
      {"a revision that names a path", "../velto", "load it again"},
      {"an empty revision", "", "load it again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The default-constructed AppConfig differs from the stored document, so a save that went
    // through in spite of its revision would show up in the byte comparison.
    auto saved = save_config_merged(host_, AppConfig(), c.revision);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find(c.error), std::string::npos) << saved.error();
    EXPECT_EQ(read_bytes(file()), stored);
  }
}

// Before the first save the window shows the default document in the desktop's language; its
// first save keeps that language instead of the built-in default's.
TEST_F(ConfigStore, FirstWindowSaveStartsFromWhatTheWindowShowed) {
  testing::set_environment("LC_ALL", "en_GB.UTF-8");
  auto loaded = load_config_with_revision(host_);
  ASSERT_TRUE(loaded) << loaded.error();
  // The British locale maps to the single English choice, en-US.
  EXPECT_EQ(loaded.value().config.appearance.language, "en-US");
  AppConfig page = loaded.value().config;
  page.appearance.color_mode = "dark";
  auto saved = save_config_merged(host_, page, loaded.value().revision);
  // Cleared before the assertions that follow, because a failing ASSERT leaves the test at once
  // and later tests would inherit the locale.
  testing::set_environment("LC_ALL", std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved.value().config.appearance.language, "en-US");
  EXPECT_EQ(saved.value().config.appearance.color_mode, "dark");
}

TEST_F(ConfigStore, EditsFailingOrOnAnUnreadableFileWriteNothing) {
  ASSERT_TRUE(save_config(host_, default_document()));
  const std::string stored = read_bytes(file());
  // The callback changes the document before it refuses, so this also covers that a partly edited
  // document is discarded.
  auto refused = edit_config(host_, [](AppConfig& document) {
    document.projects.clear();
    return Status(fail("no"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no");
  EXPECT_EQ(read_bytes(file()), stored);

  store("{ my hand edit");
  // The callback succeeds without doing anything, so the failure can only come from reading the
  // file.
  auto edited = edit_config(host_, [](AppConfig&) { return Status(); });
  ASSERT_FALSE(edited);
  EXPECT_TRUE(edited.error().starts_with("配置文件解析失败: ")) << edited.error();
  // Unlike save_config, which sets an unreadable file aside and writes a new one, the operations
  // that build on the stored content refuse, and the hand edit stays in place.
  EXPECT_FALSE(save_config_merged(host_, default_document(), "0-cbf29ce484222325"));
  EXPECT_FALSE(mark_project_opened(host_, "p"));
  EXPECT_EQ(read_bytes(file()), "{ my hand edit");
}

// A process that holds the lock and never lets go is reported, not waited for forever.
TEST_F(ConfigStore, ALockHeldElsewhereIsWaitedForAtMostFiveSeconds) {
  ASSERT_TRUE(save_config(host_, default_document()));
  const std::string stored = read_bytes(file());
  // Kept in a variable that lives to the end of the test, so the load in the last line also runs
  // while the lock is held.
  auto held = FileLock::acquire(folder() / "velto.json.lock");
  ASSERT_TRUE(held) << held.error();
  // The steady clock is unaffected by changes to the system time, which could otherwise distort
  // the measured wait.
  const auto started = std::chrono::steady_clock::now();
  const Status saved = save_config(host_, AppConfig());
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find(path_to_utf8(folder() / "velto.json.lock")), std::string::npos)
      << saved.error();
  EXPECT_NE(saved.error().find(" / "), std::string::npos) << "both languages";
  // Shows that the save kept trying for the whole five seconds and did not give up at the first
  // refusal.
  EXPECT_GE(waited, std::chrono::seconds(5));
  EXPECT_EQ(read_bytes(file()), stored);
  // Loading takes no lock.
  EXPECT_TRUE(load_config(host_));
}

}  // namespace
}  // namespace velto
