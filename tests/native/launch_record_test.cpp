// The launch record decides what agents may launch: it must answer only for the exact folder and
// command the user launched, keep nothing readable, stay bounded, and survive a damaged file.
#include <gtest/gtest.h>

#include <string>

#include "config/document.hpp"
#include "config/launch_record.hpp"
#include "support/sha256.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

using testing::FolderHost;
using testing::read_bytes;
using testing::TemporaryFolder;
using testing::write_bytes;

// Checks the SHA-256 function and the record of launches made by the user and by agents, then the
// setting that allows agents to launch. The record tests work through a host on a temporary
// folder: they record launches, then ask user_has_launched or read the agent launches back from
// the file. What was recorded earlier in a test decides the later answers, so the order of calls
// matters. The setting is tested on document text alone, without the record.
TEST(Sha256, MatchesTheStandardsExamplesAcrossBlockEdges) {
  // The lengths sit around the 64-byte block. Padding takes at least 9 bytes, one marker and eight
  // for the length, so 55 bytes still fit one block, while 64 bytes fill a block and push the
  // padding into a second.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.input), c.digest) << c.input.size() << " bytes";
  }
}

class LaunchRecordTest : public ::testing::Test {
 protected:
  // The record's path is derived from that of the configuration file, so tests can read or damage
  // the same file the host uses.
  std::filesystem::path record_file() const {
    return launch_record_path(folder.path() / "velto.json");
  }
  // A lookup that fails marks the test as failed and returns false, so an expected "no" cannot
  // hide an error.
  bool launched(std::string_view dir, std::string_view command) {
    auto answer = user_has_launched(host, dir, command);
    EXPECT_TRUE(answer) << answer.error();
    return answer && answer.value();
  }

  // Declared before host, which is built from its path; members are initialized in this order.
  TemporaryFolder folder;
  FolderHost host{folder.path()};
};

TEST_F(LaunchRecordTest, AnswersForTheExactFolderAndCommandOnly) {
  // Nothing has been recorded yet, and that has to be a plain "no" rather than an error.
  EXPECT_FALSE(launched("/srv/site", "npm start"));
  ASSERT_TRUE(record_user_launch(host, "/srv/site", "npm start"));
  EXPECT_TRUE(launched("/srv/site", "npm start"));
  // Blanks count, and the folder counts: the same command elsewhere runs other code.
  EXPECT_FALSE(launched("/srv/site", "npm start "));
  // Paths are compared as written: a trailing slash makes another folder.
  EXPECT_FALSE(launched("/srv/site/", "npm start"));
  EXPECT_FALSE(launched("/srv/other", "npm start"));
  // Folder and command cannot trade characters across their border.
  ASSERT_TRUE(record_user_launch(host, "/a", "b c"));
  // Joined with a blank, both pairs would read "/a b c".
  EXPECT_FALSE(launched("/a b", "c"));
}

TEST_F(LaunchRecordTest, KeepsNoFolderOrCommandReadable) {
  ASSERT_TRUE(record_user_launch(host, "/home/me/secret-project", "deploy --token=abc123"));
  // The raw bytes are searched, so the text would be found in whatever field it was stored.
  const std::string stored = read_bytes(record_file());
  EXPECT_EQ(stored.find("secret-project"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("abc123"), std::string::npos) << stored;
}

TEST_F(LaunchRecordTest, DropsTheLeastRecentlyLaunchedBeyondItsBound) {
  // Runs one past the bound, so one folder too many is recorded. Launching /srv/0 again after
  // /srv/10 leaves /srv/1 as the oldest, and that is the one dropped; without the repeat it would
  // be /srv/0. The bound has to be at least 10 for the repeat to happen.
  for (std::size_t i = 0; i <= kMostUserLaunches; ++i) {
    ASSERT_TRUE(record_user_launch(host, "/srv/" + std::to_string(i), "make"));
    // A launch made again becomes the most recent one.
    if (i == 10) {
      ASSERT_TRUE(record_user_launch(host, "/srv/0", "make"));
    }
  }
  EXPECT_TRUE(launched("/srv/0", "make"));
  EXPECT_FALSE(launched("/srv/1", "make"));
  EXPECT_TRUE(launched("/srv/2", "make"));
  EXPECT_TRUE(launched("/srv/" + std::to_string(kMostUserLaunches), "make"));
}

TEST_F(LaunchRecordTest, ADamagedRecordCountsAsEmptyAndIsWrittenAnew) {
  // Three depths of damage: no JSON at all, JSON of the wrong type, and the expected keys with a
  // wrong element in the list. Each round overwrites the file, so the launch recorded in the round
  // before does not carry over.
  for (const char* damaged : {"not json", "[1,2]", R"({"salt":"x","userLaunches":[7]})"}) {
    SCOPED_TRACE(damaged);
    write_bytes(record_file(), damaged);
    EXPECT_FALSE(launched("/srv/site", "make"));
    ASSERT_TRUE(record_user_launch(host, "/srv/site", "make"));
    EXPECT_TRUE(launched("/srv/site", "make"));
  }
}

TEST_F(LaunchRecordTest, AgentLaunchesNameTheCardAndPresetAsTheDocumentHasThem) {
  ASSERT_TRUE(record_agent_launch(host, "p1", "s2"));
  // Recording does not check that the project exists; the ids are matched with a document later,
  // when the payload is made.
  ASSERT_TRUE(record_agent_launch(host, "gone", "s1"));
  const auto launches = read_agent_launches(record_file());
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_NE(launches[0].id, launches[1].id);

  AppConfig document;
  Project project;
  project.id = "p1";
  project.title = "Site";
  // The blanks around the second command must come through to the payload untrimmed.
  project.presets = {{"s1", "Start", "npm start"}, {"s2", "Dev", " npm run dev "}};
  document.projects.push_back(project);
  EXPECT_EQ(agent_launched_payload(document, launches[0]),
            (nlohmann::json{{"projectId", "p1"},
                            {"title", "Site"},
                            {"preset", "Dev"},
                            {"command", " npm run dev "}}));
  // For a project no longer in the document, its id stands in for the title, and preset and
  // command are empty.
  EXPECT_EQ(
      agent_launched_payload(document, launches[1]),
      (nlohmann::json{{"projectId", "gone"}, {"title", "gone"}, {"preset", ""}, {"command", ""}}));
}

TEST_F(LaunchRecordTest, KeepsOnlyTheLatestAgentLaunches) {
  // Records p0 up to p(bound + 2), three too many, so p0, p1 and p2 are dropped. With a bound of
  // 5, p3 to p7 would remain, oldest first.
  for (std::size_t i = 0; i < kMostAgentLaunches + 3; ++i) {
    ASSERT_TRUE(record_agent_launch(host, "p" + std::to_string(i), "s"));
  }
  const auto launches = read_agent_launches(record_file());
  ASSERT_EQ(launches.size(), kMostAgentLaunches);
  EXPECT_EQ(launches.front().project_id, "p3");
  EXPECT_EQ(launches.back().project_id, "p" + std::to_string(kMostAgentLaunches + 2));
}

// An older Velto drops what it does not know on its next save, which must turn launching off.
TEST(AgentLaunchSetting, IsLeftOutOfTheFileWhileOffAndReadBackWhenOn) {
  AppConfig document;
  const std::string off = document_file_text(document);
  // Even the key must be absent while the setting is off, not just its value false.
  EXPECT_EQ(off.find("mcp"), std::string::npos) << off;
  document.mcp.allow_agent_launch = true;
  const std::string on = document_compact_text(document);
  EXPECT_NE(on.find(R"("mcp":{"allowAgentLaunch":true})"), std::string::npos) << on;
  auto read_back = parse_document(on);
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_TRUE(read_back.value().mcp.allow_agent_launch);

  // A missing mcp object or an empty one means off, but null is an error. In the array form eight
  // elements are read, and the ninth begins at column 30, where the error points.
  const struct {
    const char* text;
    const char* outcome;
  } cases[] = {
      {R"({})", "off"},
      {R"({"mcp":{}})", "off"},
      {R"({"mcp":{"allowAgentLaunch":false}})", "off"},
      // The array form of the document predates the setting and cannot carry it.
      {R"([[],[],[],null,[],null,{},{},{"allowAgentLaunch":true}])",
       "trailing characters at line 1 column 30"},
      {R"({"mcp":{"allowAgentLaunch":"yes"}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 32"},
      {R"({"mcp":null})", "invalid type: null, expected struct McpConfig at line 1 column 11"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_document(c.text);
    // Folds the setting and the error into one string, so accepted and refused texts share the
    // table.
    EXPECT_EQ(parsed ? (parsed.value().mcp.allow_agent_launch ? "on" : "off") : parsed.error(),
              c.outcome)
        << c.text;
  }
}

}  // namespace
}  // namespace velto
