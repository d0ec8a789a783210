/*
 * Tests the scan that finds Git working trees below a folder, together with its cancel registry
 * and the command that exposes it. The fixture builds one tree of real folders holding
 * repositories that must be found beside ones that must be skipped. Tests scan it through
 * discover, changing the options or adding links, locked folders and further checkouts first. Most
 * expectations rest on the same five repositories that a scan with default options finds, so a
 * change to the tree affects nearly every test here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "commands/command_table.hpp"
#include "json/value.hpp"
#include "repos/discovery.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using repos::DiscoveryOptions;

// A working tree as the scan sees it: a `.git` folder whose HEAD names a branch (or a commit).
void make_checkout(const fs::path& folder, const std::string& head = "ref: refs/heads/main") {
  fs::create_directories(folder / ".git");
  testing::write_bytes(folder / ".git" / "HEAD", head + "\n");
}

// With default options a scan finds b/c/d/four, detached, feature, "my app ü" and site. The one
// named five lies a level too deep for the default. Adding a repository to the constructor means
// adjusting the counts of 5, and of 4 at depth 1, in the tests below.
class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() {
    make_checkout(root() / "site");
    make_checkout(root() / "site" / "vendored");  // inside a repository: not entered
    make_checkout(root() / "b" / "c" / "d" / "four");
    make_checkout(root() / "b" / "c" / "d" / "e" / "five");
    // The next three checkouts sit in places the scan leaves alone: a dependency folder, a hidden
    // folder and a Python environment, which is recognised by its pyvenv.cfg and not by its name.
    make_checkout(root() / "node_modules" / "pkg");
    make_checkout(root() / ".cache" / "clone");
    make_checkout(root() / "env" / "lib" / "dep");
    testing::write_bytes(root() / "env" / "pyvenv.cfg", "home = /usr/bin\n");
    // HEAD holds a commit id instead of a ref, so this repository is found but has no branch.
    make_checkout(root() / "detached", "0123456789abcdef0123456789abcdef01234567");
    make_checkout(root() / path_from_utf8("my app ü"));  // a narrow literal is not UTF-8 on Windows
    // A linked worktree: a `.git` file naming its folder inside the main repository.
    fs::create_directories(root() / "site" / ".git" / "worktrees" / "feature");
    testing::write_bytes(root() / "site" / ".git" / "worktrees" / "feature" / "HEAD",
                         "ref: refs/heads/feature\n");
    fs::create_directories(root() / "feature");
    // The relative path starts from the folder holding this file, so it leads to
    // src/site/.git/worktrees/feature, whose HEAD supplies the branch.
    testing::write_bytes(root() / "feature" / ".git", "gitdir: ../site/.git/worktrees/feature\n");
    // A bare repository has no `.git` of its own.
    fs::create_directories(root() / "store.git" / "objects");
    fs::create_directories(root() / "store.git" / "refs");
    testing::write_bytes(root() / "store.git" / "HEAD", "ref: refs/heads/main\n");
  }

  fs::path root() const { return temp_.path() / "src"; }
  // The expected path in the form the scan reports. lexically_normal also turns the forward
  // slashes into the platform's own separator, so the literals in the tests work on Windows too.
  std::string in_root(const std::string& relative) const {
    return path_to_utf8((root() / path_from_utf8(relative)).lexically_normal());
  }
  // Scans the fixture's tree. A failed scan marks the test as failed and yields an empty
  // discovery, because the fatal ASSERT macros cannot be used in a function that returns a value.
  repos::Discovery discover(const DiscoveryOptions& options = {}) const {
    auto found = repos::discover_repositories(path_to_utf8(root()), options);
    EXPECT_TRUE(found.ok()) << (found ? "" : found.error());
    return found ? found.value() : repos::Discovery{};
  }
  // Drops the order, so a caller can compare which repositories were found; sorting is checked
  // separately.
  static std::set<std::string> paths(const repos::Discovery& discovery) {
    std::set<std::string> found;
    for (const auto& repository : discovery.repositories)
      found.insert(repository.path);
    return found;
  }

  testing::TemporaryFolder temp_;
  // A second folder apart from the scanned one, as a target for links that lead out of it.
  testing::TemporaryFolder outside_;
};

TEST_F(DiscoveryTest, FindsWorkingTreesAndSkipsWhatIsNotTheUsers) {
  const repos::Discovery found = discover();
  EXPECT_FALSE(found.truncated);
  EXPECT_EQ(paths(found),
            (std::set<std::string>{in_root("b/c/d/four"), in_root("detached"), in_root("feature"),
                                   in_root("my app ü"), in_root("site")}));
  // Indexing a map creates an empty entry for a missing path, so these checks rely on the
  // comparison above having shown that each path is there.
  std::map<std::string, std::pair<std::string, std::optional<std::string>>> by_path;
  for (const auto& repository : found.repositories) {
    by_path[repository.path] = {repository.name, repository.branch};
  }
  EXPECT_EQ(by_path[in_root("site")],
            std::make_pair(std::string("site"), std::optional<std::string>("main")));
  EXPECT_EQ(by_path[in_root("feature")].second, "feature");
  EXPECT_EQ(by_path[in_root("detached")].second, std::nullopt);
  EXPECT_EQ(by_path[in_root("my app ü")].first, "my app ü");
  // Sorted by path, so the dialog lists them in a stable order.
  EXPECT_TRUE(std::is_sorted(found.repositories.begin(), found.repositories.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));
}

// A direct child of the scanned folder is level 1. For b/c/d/four, b is 1, c is 2, d is 3 and four
// is 4; b/c/d/e/five is 5. A limit equal to a repository's level still finds it.
TEST_F(DiscoveryTest, DepthCountsLevelsBelowTheFolder) {
  const struct {
    int depth;
    bool finds_level_four;
    bool finds_level_five;
  } cases[] = {{1, false, false}, {4, true, false}, {5, true, true}};
  for (const auto& c : cases) {
    DiscoveryOptions options;
    options.depth = c.depth;
    const auto found = paths(discover(options));
    EXPECT_EQ(found.count(in_root("b/c/d/four")) == 1, c.finds_level_four) << c.depth;
    EXPECT_EQ(found.count(in_root("b/c/d/e/five")) == 1, c.finds_level_five) << c.depth;
    EXPECT_EQ(found.count(in_root("site")), 1U) << c.depth;
  }
}

// The scan tests the starting folder itself and does not look below a repository, so site/vendored
// stays out. The trailing slash is gone from the reported path.
TEST_F(DiscoveryTest, AFolderThatIsARepositoryIsTheOnlyOneFound) {
  auto found = repos::discover_repositories(in_root("site") + "/", {});
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(paths(found.value()), std::set<std::string>{in_root("site")});
}

TEST_F(DiscoveryTest, LinksAreNotFollowedOutOfTheFolderNorRoundInALoop) {
  make_checkout(outside_.path() / "elsewhere");
  std::error_code error;
  // Creating links may be refused, on Windows for instance, and this first link decides whether
  // the test can run at all.
  fs::create_directory_symlink(outside_.path(), root() / "out", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  // This link points back to the scanned folder and would lead round for ever if followed; the
  // next one would report site a second time.
  fs::create_directory_symlink(root(), root() / "b" / "loop", error);
  fs::create_directory_symlink(root() / "site", root() / "site-link", error);
  const repos::Discovery found = discover();
  // The same five as without links. A followed link would add a sixth, and a loop could also use
  // up a limit and set truncated.
  EXPECT_EQ(found.repositories.size(), 5U);
  EXPECT_FALSE(found.truncated);
  for (const auto& repository : found.repositories) {
    EXPECT_EQ(repository.path.find("elsewhere"), std::string::npos);
    EXPECT_EQ(repository.path.find("loop"), std::string::npos);
  }
}

TEST_F(DiscoveryTest, AnUnreadableFolderIsPassedOver) {
#ifdef _WIN32
  GTEST_SKIP() << "folder permissions are POSIX modes here";
#else
  make_checkout(root() / "locked" / "inner");
  fs::permissions(root() / "locked", fs::perms::none);
  // Tries whether the mode really bars this user. With skip_permission_denied an unreadable folder
  // gives the end iterator at once, while a readable one yields "inner".
  const bool readable =
      fs::directory_iterator(root() / "locked", fs::directory_options::skip_permission_denied) !=
      fs::directory_iterator();
  const repos::Discovery found = discover();
  // Restored before any check can leave the test, so that the temporary folder can be deleted. A
  // scan that had entered the folder would have found a sixth repository.
  fs::permissions(root() / "locked", fs::perms::owner_all);
  if (readable) GTEST_SKIP() << "this user reads every folder (root)";
  EXPECT_EQ(found.repositories.size(), 5U);
#endif
}

// Ending early is not an error: the scan returns what it has so far and sets truncated. With the
// cancel flag already set, that is nothing at all.
TEST_F(DiscoveryTest, StopsAtTheFolderLimitOrACancelAndSaysSo) {
  DiscoveryOptions limited;
  limited.folder_limit = 3;
  const repos::Discovery few = discover(limited);
  EXPECT_TRUE(few.truncated);
  EXPECT_LT(few.repositories.size(), 5U);

  const std::atomic<bool> cancelled{true};
  DiscoveryOptions cancelling;
  cancelling.cancelled = &cancelled;
  const repos::Discovery none = discover(cancelling);
  EXPECT_TRUE(none.truncated);
  EXPECT_TRUE(none.repositories.empty());

  DiscoveryOptions late;
  late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  late.folder_limit = 1;  // the clock is looked at every so many folders; the limit ends it too
  EXPECT_TRUE(discover(late).truncated);
}

// A cancel for an id that has not started is remembered, and start hands out a flag that is
// already set. For a running scan, cancel sets the very flag that start returned, which is how the
// scan notices.
TEST_F(DiscoveryTest, ACancelBeforeTheScanStartsStillCancelsIt) {
  repos::ScanRegistry registry;
  registry.cancel("scan-1");
  EXPECT_TRUE(registry.start("scan-1")->load());
  registry.finish("scan-1");
  EXPECT_FALSE(registry.start("scan-1")->load());  // used up by the scan it was meant for
  auto running = registry.start("scan-2");
  registry.cancel("scan-2");
  EXPECT_TRUE(running->load());
}

// Runs the scan through the command table, as a caller would, and checks the JSON answer, the
// progress events and the messages for bad arguments.
TEST_F(DiscoveryTest, TheCommandAnswersAndReportsProgressUnderItsScanId) {
  testing::FolderHost host(temp_.path());
  mcp::SharedMcpState state;
  CommandContext context{host, state};
  const auto call = [&](const nlohmann::json& arguments) {
    return CommandTable::standard().call(context, "discover_projects", arguments);
  };
  const CommandResult answer =
      call({{"folder", path_to_utf8(root())}, {"depth", 1}, {"scanId", "s1"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  const nlohmann::json body = nlohmann::json::parse(answer.value().text);
  EXPECT_EQ(body["truncated"], false);
  // The four are detached, feature, "my app ü" and site, in path order, which is why detached
  // comes first below.
  ASSERT_EQ(body["repositories"].size(), 4U);  // level 1 only
  EXPECT_EQ(body["repositories"][0]["path"], in_root("detached"));
  EXPECT_EQ(body["repositories"][0]["branch"], nullptr);
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.events.back(), "velto-discover-progress");
  // The folder count is copied from the payload itself, so the comparison fixes the members, the
  // scan id and the final repository count but leaves that number open.
  EXPECT_EQ(host.payloads.back(), (nlohmann::json{{"scanId", "s1"},
                                                  {"folders", host.payloads.back()["folders"]},
                                                  {"repositories", 4}}));

  // A missing folder argument, a negative and a fractional depth, a folder that does not exist and
  // a path that is a file. Only the start of each message is compared, because a scan failure goes
  // on with a reason that is not fixed here.
  const struct {
    nlohmann::json arguments;
    std::string error_start;
  } failures[] = {
      {{{"depth", 2}}, "命令 discover_projects 缺少参数 folder"},
      {{{"folder", path_to_utf8(root())}, {"depth", -1}},
       "命令 discover_projects 的参数 depth 无效"},
      {{{"folder", path_to_utf8(root())}, {"depth", 1.5}},
       "命令 discover_projects 的参数 depth 无效"},
      {{{"folder", path_to_utf8(root() / "missing")}}, "无法扫描文件夹: "},
      {{{"folder", path_to_utf8(root() / "env" / "pyvenv.cfg")}}, "无法扫描文件夹: "},
  };
  for (const auto& c : failures) {
    const CommandResult failed = call(c.arguments);
    ASSERT_FALSE(failed.ok()) << c.arguments;
    EXPECT_EQ(failed.error().rfind(c.error_start, 0), 0U) << failed.error();
  }
}

}  // namespace
}  // namespace velto
