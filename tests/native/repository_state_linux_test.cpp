/*
 * Tests reading the state of Git working trees: branch, number of changed files and distance from
 * the upstream. The fixture makes repositories in a temporary folder by running the git program
 * through the shell, and state_of reads them back through the code under test. Later tests go
 * through the commands, the cache they fill and the agent tools, which build on the same reading.
 * A read has three outcomes that the tests keep apart: no value for a folder that is not the top
 * of a working tree, an error for a repository that cannot be read, and a state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "agent_fixture.hpp"
#include "commands/command_table.hpp"
#include "mcp/rpc.hpp"
#include "repos/repository_state.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using repos::RepositoryState;

// Wraps text for the shell in single quotes, where only the quote itself is special. It is written
// by closing the string, adding an escaped quote and opening it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Repositories made with the real git, as users' are; only the tests run it.
class RepositoryStateTest : public ::testing::Test {
 protected:
  // Cuts git off from the configuration of the machine, so the author, the branch name main and
  // the permitted protocols are the same everywhere. The variables must be set before the first
  // git call, because the shell started by git() inherits them. Allowing the file protocol is
  // needed by the submodule test, since git refuses to clone submodules from local paths by
  // default.
  RepositoryStateTest() {
    testing::set_environment("GIT_CONFIG_GLOBAL", path_to_utf8(temp_.path() / "gitconfig"));
    testing::set_environment("GIT_CONFIG_NOSYSTEM", "1");
    testing::write_bytes(temp_.path() / "gitconfig",
                         "[user]\n\tname = Test\n\temail = test@example.com\n"
                         "[init]\n\tdefaultBranch = main\n"
                         "[protocol \"file\"]\n\tallow = always\n");
  }
  // The environment belongs to the whole process, so tests that run later would otherwise see a
  // configuration path in a folder that has been deleted.
  ~RepositoryStateTest() override {
    testing::set_environment("GIT_CONFIG_GLOBAL", std::nullopt);
    testing::set_environment("GIT_CONFIG_NOSYSTEM", std::nullopt);
  }

  fs::path at(const std::string& relative) const { return temp_.path() / path_from_utf8(relative); }

  // The folder is quoted but the arguments reach the shell as they are, so they may hold several
  // words and must contain nothing the shell would interpret. A failed ASSERT returns only from
  // this helper; the calling test is marked as failed and runs on.
  void git(const fs::path& folder, const std::string& arguments) const {
    const std::string command =
        "git -C " + quoted(path_to_utf8(folder)) + " " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // A repository with one commit of two files.
  fs::path committed(const std::string& relative) const {
    const fs::path folder = at(relative);
    fs::create_directories(folder);
    git(folder, "init");
    testing::write_bytes(folder / "README", "hello\n");
    testing::write_bytes(folder / "main.c", "int main() {}\n");
    // Committed with the rest, so the file itself is no change, and anything put under build/
    // later is ignored.
    testing::write_bytes(folder / ".gitignore", "build/\n");
    git(folder, "add -A");
    git(folder, "commit -m first");
    return folder;
  }
  // Reads a state that is expected to exist. The outer optional is empty when the folder is not
  // the top of a working tree, and the inner result holds an error when the repository cannot be
  // read. Either case fails the test and gives a default state.
  static RepositoryState state_of(const fs::path& folder, const repos::StateOptions& options = {}) {
    const auto state = repos::read_repository_state(path_to_utf8(folder), options);
    EXPECT_TRUE(state.has_value()) << folder;
    if (!state) return {};
    EXPECT_TRUE(state->ok()) << state->error();
    return state->ok() ? state->value() : RepositoryState{};
  }

  testing::TemporaryFolder temp_;
};

// The upstream counts default to nullopt, which means that the branch has no upstream. That
// differs from 0, which means level with it.
struct Expected {
  std::optional<std::string> branch;
  std::size_t changed;
  std::optional<std::size_t> ahead = std::nullopt;
  std::optional<std::size_t> behind = std::nullopt;
};

// Also requires that HEAD is on a branch and the count is complete, so detached and capped states
// need checks of their own.
void expect_state(const RepositoryState& state, const Expected& expected, const std::string& name) {
  EXPECT_EQ(state.branch, expected.branch) << name;
  EXPECT_FALSE(state.detached) << name;
  EXPECT_EQ(state.changed, expected.changed) << name;
  EXPECT_FALSE(state.changed_capped) << name;
  EXPECT_EQ(state.ahead, expected.ahead) << name;
  EXPECT_EQ(state.behind, expected.behind) << name;
}

// The count is of files, not of kinds of change or of folders. A file that is both staged and
// edited again counts once, ignored files do not count, and a new modification time alone is no
// change.
TEST_F(RepositoryStateTest, CountsEveryKindOfChangeOnce) {
  const fs::path clean = committed("clean");
  const fs::path changed = committed("changed");
  testing::write_bytes(changed / "README", "changed\n");
  const fs::path untracked = committed("untracked");
  fs::create_directories(untracked / "notes" / "deep");
  // Two untracked files at different depths make 2: the folder notes is not counted as one entry,
  // and build/out.o is ignored.
  testing::write_bytes(untracked / "notes" / "a.txt", "a");
  testing::write_bytes(untracked / "notes" / "deep" / "b.txt", "b");
  fs::create_directories(untracked / "build");
  testing::write_bytes(untracked / "build" / "out.o", "ignored");
  const fs::path staged = committed("staged");
  testing::write_bytes(staged / "new.txt", "new\n");
  git(staged, "add new.txt");
  testing::write_bytes(staged / "new.txt", "newer\n");  // staged and changed again: one file
  git(staged, "rm -q --cached main.c");  // deleted from the index, still on disk: one file
  const fs::path touched = committed("touched");
  // The time no longer matches what the index recorded, so only comparing the content can show
  // that the file is unchanged.
  fs::last_write_time(touched / "README",
                      fs::last_write_time(touched / "README") + std::chrono::hours(1));
  const fs::path blanks = committed("my app ü");

  const struct {
    fs::path folder;
    Expected expected;
  } cases[] = {
      {clean, {"main", 0}},  {changed, {"main", 1}}, {untracked, {"main", 2}},
      {staged, {"main", 2}}, {touched, {"main", 0}}, {blanks, {"main", 0}},
  };
  for (const auto& c : cases)
    expect_state(state_of(c.folder), c.expected, c.folder.filename());
}

TEST_F(RepositoryStateTest, BranchesDetachedUnbornAndUpstream) {
  const fs::path detached = committed("detached");
  git(detached, "checkout -q --detach");
  const RepositoryState detached_state = state_of(detached);
  EXPECT_TRUE(detached_state.detached);
  ASSERT_TRUE(detached_state.branch);
  // On a detached HEAD the branch member holds the abbreviated commit id instead of a name, and
  // there is no upstream to count against.
  EXPECT_EQ(detached_state.branch->size(), 7U);
  EXPECT_EQ(detached_state.ahead, std::nullopt);

  const fs::path unborn = at("unborn");
  fs::create_directories(unborn);
  // Before the first commit HEAD names a branch that does not exist yet. The name is still
  // reported, and with nothing to compare against, the staged and the untracked file both count,
  // giving 2.
  git(unborn, "init -q -b trunk");
  testing::write_bytes(unborn / "first.txt", "x");
  git(unborn, "add first.txt");
  testing::write_bytes(unborn / "second.txt", "y");
  expect_state(state_of(unborn), {"trunk", 2}, "unborn");

  const fs::path origin = committed("origin");
  git(temp_.path(), "clone -q origin clone");
  const fs::path clone = at("clone");
  // Cloning sets an upstream, so the counts are 0 and 0 here, not nullopt as in the repositories
  // made with init.
  expect_state(state_of(clone), {"main", 0, 0, 0}, "clone");
  testing::write_bytes(clone / "local.txt", "1");
  git(clone, "add local.txt");
  git(clone, "commit -q -m local");
  for (const char* name : {"one", "two"}) {
    testing::write_bytes(origin / name, name);
    git(origin, std::string("add ") + name);
    git(origin, std::string("commit -q -m ") + name);
  }
  // The counts compare with the clone's own record of the upstream, which only a fetch moves.
  // After it the clone has one commit of its own and lacks the two made in origin.
  git(clone, "fetch -q");
  expect_state(state_of(clone), {"main", 0, 1, 2}, "clone after fetch");
}

// A linked worktree shares its repository with the primary one but has a branch and files of its
// own, so an edit in one must not count in the other. A submodule is a repository of its own
// inside its parent.
TEST_F(RepositoryStateTest, WorktreesAndSubmodulesAreTheirOwnTrees) {
  const fs::path primary = committed("primary");
  git(primary, "worktree add -q -b topic ../linked");
  testing::write_bytes(at("linked") / "README", "in the worktree\n");
  expect_state(state_of(at("linked")), {"topic", 1}, "linked");
  expect_state(state_of(primary), {"main", 0}, "primary");

  committed("library");
  const fs::path parent = committed("parent");
  git(parent, "submodule add -q ../library lib");
  // Without this commit the parent would have the new .gitmodules and the lib entry staged, and
  // would not read as 0 below.
  git(parent, "commit -q -m library");
  expect_state(state_of(parent), {"main", 0}, "parent");
  testing::write_bytes(parent / "lib" / "README", "changed inside\n");
  testing::write_bytes(parent / "lib" / "main.c", "changed too\n");
  // Two files changed inside the submodule are a single changed entry, lib, for the parent. Read
  // on its own, the submodule counts both and, being a clone, has an upstream.
  expect_state(state_of(parent), {"main", 1}, "parent with a changed submodule");
  expect_state(state_of(parent / "lib"), {"main", 2, 0, 0}, "submodule checkout");
}

TEST_F(RepositoryStateTest, OnlyTheTopOfAWorkingTreeCounts) {
  // A dotfiles repository in the home folder must not mark the folders below it.
  committed("home");
  fs::create_directories(at("home/src/site"));
  fs::create_directories(at("bare.git"));
  git(at("bare.git"), "init -q --bare");
  // A folder inside a repository, a bare repository and a missing folder all give no value instead
  // of an error: the reader does not climb to a parent, and it needs a working tree.
  for (const fs::path& folder : {at("home/src/site"), at("bare.git"), at("missing")}) {
    EXPECT_FALSE(repos::read_repository_state(path_to_utf8(folder)).has_value()) << folder;
  }
}

// Four repositories that are recognised as such but cannot be read: a HEAD without meaning, an
// unknown extension, a .git file pointing nowhere and a .git folder without permissions. They must
// give an error with a text, not an empty optional, so that they are not mistaken for plain
// folders.
TEST_F(RepositoryStateTest, UnreadableRepositoriesGiveTheLibrarysReason) {
  const fs::path corrupt = at("corrupt");
  fs::create_directories(corrupt / ".git");
  testing::write_bytes(corrupt / ".git" / "HEAD", "garbage");
  const fs::path extension = committed("extension");
  // Format version 1 obliges a reader to refuse a repository with an extension it does not know,
  // which the next line then adds.
  git(extension, "config core.repositoryformatversion 1");
  git(extension, "config extensions.velvetunicorn true");
  const fs::path broken_file = at("broken-file");
  fs::create_directories(broken_file);
  testing::write_bytes(broken_file / ".git", "gitdir: /nowhere/at/all\n");
  const fs::path locked = committed("locked");
  fs::permissions(locked / ".git", fs::perms::none);
  const bool as_root = geteuid() == 0;

  for (const fs::path& folder : {corrupt, extension, broken_file, locked}) {
    if (folder == locked && as_root) continue;  // root reads every folder
    const auto state = repos::read_repository_state(path_to_utf8(folder));
    ASSERT_TRUE(state.has_value()) << folder;
    ASSERT_FALSE(state->ok()) << folder;
    EXPECT_FALSE(state->error().empty()) << folder;
  }
  // Permissions come back so that the temporary folder can be removed.
  fs::permissions(locked / ".git", fs::perms::owner_all);
  const auto extension_state = repos::read_repository_state(path_to_utf8(extension));
  // The made-up extension name can come only from the repository's own configuration, so finding
  // it shows that the reason names the actual cause.
  EXPECT_NE(extension_state->error().find("velvetunicorn"), std::string::npos)
      << extension_state->error();
}

// The flag means that there may be more than the number says. With 1001 new files the count stops
// at 1000 and is flagged; with one removed, exactly 1000 are found and the number is complete.
TEST_F(RepositoryStateTest, CountingStopsAtTheCapAndAtTheTimeLimit) {
  const fs::path many = committed("many");
  for (int i = 0; i < 1001; ++i)
    testing::write_bytes(many / ("f" + std::to_string(i)), "x");
  const RepositoryState capped = state_of(many);
  EXPECT_EQ(capped.changed, 1000U);
  EXPECT_TRUE(capped.changed_capped);
  fs::remove(many / "f0");
  const RepositoryState at_cap = state_of(many);
  EXPECT_EQ(at_cap.changed, 1000U);
  EXPECT_FALSE(at_cap.changed_capped);

  repos::StateOptions no_time;
  // With no time left the count is flagged as incomplete, but the branch is still reported because
  // it does not depend on counting.
  no_time.time_per_repository = std::chrono::milliseconds(0);
  const RepositoryState late = state_of(many, no_time);
  EXPECT_TRUE(late.changed_capped);
  EXPECT_EQ(late.branch, "main");
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Folders are entered with a marker in place of content, so an empty folder that appears or
  // vanishes shows up in a comparison too.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[path_to_utf8(entry.path())] =
        entry.is_regular_file() ? testing::read_bytes(entry.path()) : "<folder>";
  }
  return files;
}

TEST_F(RepositoryStateTest, ReadingChangesNothingUnderGit) {
  const fs::path repository = committed("repository");
  // Changed times with unchanged content are what tempts a reader to refresh the index.
  fs::last_write_time(repository / "README",
                      fs::last_write_time(repository / "README") + std::chrono::hours(1));
  testing::write_bytes(repository / "main.c", "int main() { return 1; }\n");
  testing::write_bytes(repository / "new.txt", "new\n");
  // Taken after the last git command, so that a difference can come only from the read.
  const auto before = snapshot(repository / ".git");
  const auto states = repos::read_repository_states({path_to_utf8(repository)});
  ASSERT_EQ(states.size(), 1U);
  // main.c was edited and new.txt is untracked, which makes 2. README has only a new time and does
  // not count.
  EXPECT_EQ(states[0].second.value().changed, 2U);
  EXPECT_EQ(snapshot(repository / ".git"), before);
}

// Three paths go in and two states come out: the plain folder is left out, while the corrupt
// repository stays with an error in place of its state.
TEST_F(RepositoryStateTest, TheCommandAnswersForRepositoriesOnly) {
  const fs::path repository = committed("repository");
  testing::write_bytes(repository / "README", "changed\n");
  fs::create_directories(at("plain"));
  const fs::path corrupt = at("corrupt");
  fs::create_directories(corrupt / ".git");

  testing::FolderHost host(temp_.path());
  mcp::SharedMcpState mcp_state;
  CommandContext context{host, mcp_state};
  const nlohmann::json paths = {path_to_utf8(repository), path_to_utf8(at("plain")),
                                path_to_utf8(corrupt)};
  const Command* command = CommandTable::standard().find("repository_states");
  ASSERT_NE(command, nullptr);
  // Reading walks whole working trees, so the command is marked to run on a worker.
  EXPECT_TRUE(command->runs_on_worker);
  const CommandResult answer =
      CommandTable::standard().call(context, "repository_states", {{"paths", paths}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  const nlohmann::json states = nlohmann::json::parse(answer.value().text)["states"];
  EXPECT_EQ(states.size(), 2U);
  EXPECT_EQ(states[path_to_utf8(repository)], (nlohmann::json{{"branch", "main"},
                                                              {"detached", false},
                                                              {"changed", 1},
                                                              {"changedCapped", false},
                                                              {"ahead", nullptr},
                                                              {"behind", nullptr}}));
  EXPECT_TRUE(states[path_to_utf8(corrupt)].contains("error"));
}

// Follows the cache through its life: without a cache folder nothing is kept, with one each
// repository_states call replaces what cached_repository_states returns, and a folder that cannot
// be created costs only the cache.
TEST_F(RepositoryStateTest, AWindowsReadIsKeptForTheNextWindow) {
  const fs::path repository = committed("repository");
  testing::write_bytes(repository / "README", "changed\n");
  const fs::path corrupt = at("corrupt");
  fs::create_directories(corrupt / ".git");
  const nlohmann::json paths = {path_to_utf8(repository), path_to_utf8(corrupt)};
  const nlohmann::json arguments = {{"paths", paths}};
  testing::FolderHost host(temp_.path());
  mcp::SharedMcpState mcp_state;
  CommandContext context{host, mcp_state};
  // Both commands get the same paths. A failed call marks the test and gives a null value, so the
  // comparisons that follow fail as well.
  const auto call = [&](std::string_view name) {
    const CommandResult answer = CommandTable::standard().call(context, name, arguments);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer ? nlohmann::json::parse(answer.value().text) : nlohmann::json();
  };

  // The command line keeps nothing: its reads are not the board's.
  const nlohmann::json read = call("repository_states");
  EXPECT_EQ(call("cached_repository_states"),
            (nlohmann::json{{"states", nlohmann::json::object()}}));

  // Setting the folder brings nothing back: the read made before it was not kept, so the cache is
  // empty until the next read.
  host.cache = at("cache/com.velto.app");
  EXPECT_EQ(call("cached_repository_states"),
            (nlohmann::json{{"states", nlohmann::json::object()}}));
  EXPECT_EQ(call("repository_states"), read);
  const nlohmann::json cached = call("cached_repository_states");
  // Only the readable repository is kept. The corrupt one had an error in the live answer and is
  // missing here.
  EXPECT_EQ(
      cached,
      (nlohmann::json{
          {"states", {{path_to_utf8(repository), read["states"][path_to_utf8(repository)]}}}}));

  // The cached answer touches no repository: a commit since shows only in a fresh read.
  git(repository, "commit -am second");
  EXPECT_EQ(call("cached_repository_states"), cached);
  EXPECT_EQ(call("repository_states")["states"][path_to_utf8(repository)]["changed"], 0);
  // The fresh read one line earlier has also rewritten the cache, so the cached answer now shows
  // the commit.
  EXPECT_EQ(call("cached_repository_states")["states"][path_to_utf8(repository)]["changed"], 0);

  // A cache that cannot be written leaves the answer as it is.
  testing::write_bytes(at("blocked"), "a file where the cache folder's parent should be");
  // The parent of this path is a regular file, so the folder cannot be created. The live answer
  // still counts the new edit, and the cached one is empty.
  host.cache = at("blocked/com.velto.app");
  testing::write_bytes(repository / "README", "changed again\n");
  EXPECT_EQ(call("repository_states")["states"][path_to_utf8(repository)]["changed"], 1);
  EXPECT_EQ(call("cached_repository_states"),
            (nlohmann::json{{"states", nlohmann::json::object()}}));
}

// The agent tools work from the stored projects: a state is asked for by project name or id, and
// each checkout found is matched with the project that has its path.
TEST_F(RepositoryStateTest, AgentToolsReadStatesAndFindCheckouts) {
  const fs::path site = committed("work/site");
  testing::write_bytes(site / "README", "changed\n");
  committed("work/nested/tool");
  fs::create_directories(at("work/plain"));
  testing::AgentFolder agent;
  // Site is a repository and Plain is not, which provides both a state to read and a project
  // without one.
  agent.store(nlohmann::json{
      {"projects",
       {{{"id", "p1"}, {"title", "Site"}, {"path", path_to_utf8(site)}},
        {{"id", "p2"}, {"title", "Plain"}, {"path", path_to_utf8(at("work/plain"))}}}}}
                  .dump());
  // Puts a tool's error into a JSON string starting with "error: ", so that successes and failures
  // can be compared in the same way.
  const auto tool = [&](std::string_view name, const nlohmann::json& arguments) {
    auto text = mcp::call_tool_text(agent.host, name, arguments);
    return text ? nlohmann::json::parse(text.value()) : nlohmann::json("error: " + text.error());
  };

  EXPECT_EQ(
      tool("get_repository_state", {{"projectName", "Site"}}),
      (nlohmann::json{{"project", {{"id", "p1"}, {"name", "Site"}, {"path", path_to_utf8(site)}}},
                      {"repository",
                       {{"branch", "main"},
                        {"detached", false},
                        {"changed", 1},
                        {"changedCapped", false},
                        {"ahead", nullptr},
                        {"behind", nullptr}}}}));
  // In order: an unknown project, a project whose folder is not a repository, a search without a
  // folder and a depth that is not whole. The texts are compared in full, because the agent reads
  // them and acts on them.
  const struct {
    const char* name;
    nlohmann::json arguments;
    std::string expected;
  } failures[] = {
      {"get_repository_state", {{"projectId", "nope"}}, "error: Project not found"},
      {"get_repository_state",
       {{"projectId", "p2"}},
       "error: The project folder is not the top of a Git working tree: " +
           path_to_utf8(at("work/plain"))},
      {"discover_projects", nlohmann::json::object(),
       "error: Folder is required. Ask the user which folder to search."},
      {"discover_projects",
       {{"folder", path_to_utf8(at("work"))}, {"depth", 1.5}},
       "error: depth must be a whole number from 0 to 64."},
  };
  for (const auto& c : failures)
    EXPECT_EQ(tool(c.name, c.arguments), c.expected) << c.name;

  const nlohmann::json found = tool("discover_projects", {{"folder", path_to_utf8(at("work"))}});
  EXPECT_EQ(found["truncated"], false);
  ASSERT_EQ(found["repositories"].size(), 2U) << found;
  // Results are sorted by path, so work/nested/tool comes before work/site.
  EXPECT_EQ(found["repositories"][0]["path"], path_to_utf8(at("work/nested/tool")));
  // Not on the board, so the id is null; the checkout itself is still listed.
  EXPECT_EQ(found["repositories"][0]["projectId"], nullptr);
  EXPECT_EQ(found["repositories"][1]["projectId"], "p1");
  EXPECT_EQ(found["repositories"][1]["branch"], "main");
  // work/site is at level 1 and work/nested/tool at level 2, so a depth of 1 leaves one.
  EXPECT_EQ(tool("discover_projects",
                 {{"folder", path_to_utf8(at("work"))}, {"depth", 1}})["repositories"]
                .size(),
            1U);
}

}  // namespace
}  // namespace velto
