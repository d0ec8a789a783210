/*
 * Tests the file that keeps the last read repository states between windows. States are written
 * with keep_states and read back with kept_states, compared in the JSON form the page receives. A
 * write replaces the earlier content, and a file that cannot be fully understood reads as if
 * nothing had been kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "repos/repository_state.hpp"
#include "repos/state_cache.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using repos::RepositoryState;
using States = std::vector<std::pair<std::string, repos::StateOrError>>;

// The upstream counts are fixed at 2 and 0, so a round trip has to carry a zero as a value
// distinct from having no count.
RepositoryState on_branch(const std::string& branch, std::size_t changed) {
  RepositoryState state;
  state.branch = branch;
  state.changed = changed;
  state.ahead = 2;
  state.behind = 0;
  return state;
}

// The cache folder does not exist when a test starts: keep_states creates it with its parents,
// while tests that write the file by hand must create it first.
class StateCacheTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "cache" / "com.velto.app"; }
  fs::path file() const { return folder() / repos::kStateCacheName; }
  // The kept states of `paths` as the page receives them.
  nlohmann::json kept(const std::vector<std::string>& paths) const {
    return repos::states_json(repos::kept_states(folder(), paths))["states"];
  }

  testing::TemporaryFolder temp_;
};

TEST_F(StateCacheTest, KeepsTheLastReadsReadableStatesOnly) {
  RepositoryState detached;
  detached.branch = "1a2b3c4";
  detached.detached = true;
  detached.changed = 1000;
  detached.changed_capped = true;
  ASSERT_TRUE(repos::keep_states(folder(), States{{"/work/site", on_branch("main", 3)},
                                                  {"/work/tool", detached},
                                                  {"/work/broken", fail("corrupt index")}}));
  // /work/broken was read but gave an error, and /work/other was never read. Both are simply
  // absent from the answer, not null.
  EXPECT_EQ(kept({"/work/site", "/work/tool", "/work/broken", "/work/other"}),
            (nlohmann::json{{"/work/site", repos::state_json(on_branch("main", 3))},
                            {"/work/tool", repos::state_json(detached)}}));

  // The next read replaces the whole file: the board's folders of then, not all ever seen.
  ASSERT_TRUE(repos::keep_states(folder(), States{{"/work/tool", on_branch("dev", 0)}}));
  EXPECT_EQ(kept({"/work/site", "/work/tool"}),
            (nlohmann::json{{"/work/tool", repos::state_json(on_branch("dev", 0))}}));
#ifndef _WIN32
  // Only the owner may list the folder or read the file, whatever the umask would have allowed.
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// The file is taken whole or not at all. Where a good state for /work/site stands beside the
// damage, the empty answer shows that one bad entry, such as a negative count or a missing member,
// discards its neighbours too.
TEST_F(StateCacheTest, AnythingButThisVersionsFileReadsAsEmpty) {
  const std::string state = repos::state_json(on_branch("main", 3)).dump();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"cut short", R"({"states":{"/work/site":)" + state},
      {"not UTF-8", "{\"states\":{\"/work/\xff\":" + state + "},\"version\":1}"},
      {"another version", R"({"states":{"/work/site":)" + state + R"(},"version":2})"},
      {"no version", R"({"states":{"/work/site":)" + state + "}}"},
      {"states not an object", R"({"states":[],"version":1})"},
      {"a state out of shape",
       R"({"states":{"/work/site":)" + state +
           R"(,"/work/tool":{"branch":"main","detached":false,"changed":-1,)"
           R"("changedCapped":false,"ahead":null,"behind":null}},"version":1})"},
      {"nested past the reader's limit", R"({"states":{"/work/site":)" + state +
                                             R"(},"version":1,"x":)" + std::string(200, '[') +
                                             std::string(200, ']') + "}"},
      {"a state missing a member",
       R"({"states":{"/work/site":)" + state + R"(,"/work/tool":{"branch":"main"}},"version":1})"},
  };
  fs::create_directories(folder());
  for (const auto& [name, text] : cases) {
    testing::write_bytes(file(), text);
    EXPECT_EQ(kept({"/work/site", "/work/tool"}), nlohmann::json::object()) << name;
  }

  // The file has to go first, since the folder made below takes its exact path.
  fs::remove(file());
  EXPECT_EQ(kept({"/work/site"}), nlohmann::json::object()) << "missing";
  // A folder where the file should be cannot be read either.
  fs::create_directories(file());
  EXPECT_EQ(kept({"/work/site"}), nlohmann::json::object()) << "unreadable";
}

}  // namespace
}  // namespace velto
