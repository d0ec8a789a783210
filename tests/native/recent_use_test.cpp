/*
 * Tests how a project's last-opened stamp and the board's order setting are read, written and kept
 * through changes. A document is parsed directly or stored in an agent's folder, changed by an
 * agent tool, a command or mark_project_opened, and then compared as a parsed config or as the
 * exact file text. The later tests check that a stamp changes nothing else in the file and that it
 * can fall between an agent's change and its undo without spoiling either.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "commands/command_table.hpp"
#include "config/store.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "mcp/rpc.hpp"
#include "mcp/state.hpp"

namespace velto {
namespace {

using testing::AgentFolder;
using testing::parse;

// p1 was opened, p2 never; the board is sorted by use.
constexpr std::string_view kDocument = R"({
  "projects": [
    {"id": "p1", "title": "Site", "path": "/work/site", "lastOpenedAt": 1765000000123,
     "presets": [{"id": "s1", "name": "Start", "command": "npm start"}], "defaultPresetId": "s1"},
    {"id": "p2", "title": "Notes", "path": "/work/notes"}
  ],
  "appearance": {"colorMode": "dark", "projectOrder": "recent"}
})";

// Absence is its own state: p2 has no stamp and reads as nullopt, not as zero. The written text is
// then parsed again and must equal the first config, so nothing is lost on the way through the
// file.
TEST(RecentUse, ReadAndWrittenOnlyWhenPresent) {
  const auto config = parse_document(kDocument);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config.value().projects[0].last_opened_at, 1765000000123);
  EXPECT_EQ(config.value().projects[1].last_opened_at, std::nullopt);
  EXPECT_EQ(config.value().appearance.project_order, "recent");

  const std::string text = document_file_text(config.value());
  // The pattern fixes the member order and the indentation too: the stamp follows defaultPresetId
  // directly and, having no comma after it, closes the project.
  EXPECT_NE(text.find("\"defaultPresetId\": \"s1\",\n      \"lastOpenedAt\": 1765000000123\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\"lastOpenedAt\": null"), std::string::npos) << "never written as null";
  // First and last occurrence coincide only when the key occurs once; the check above has already
  // shown that it occurs at all.
  EXPECT_EQ(text.find("lastOpenedAt"), text.rfind("lastOpenedAt")) << "only p1 carries one";
  // kDocument names no language, so this value comes from the defaults filled in while parsing.
  EXPECT_NE(text.find("\"language\": \"zh-CN\",\n    \"projectOrder\": \"recent\"\n"),
            std::string::npos)
      << text;
  const auto again = parse_document(text);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again.value(), config.value());

  // The bridge hands the page's document over as a parsed value.
  EXPECT_EQ(json::read_value_as<AppConfig>(parse(kDocument)), config.value());
}

// A null stamp reads like a missing one, and an explicit manual order reads as manual. Neither is
// written back, so a file that uses neither feature does not grow keys just by being saved.
TEST(RecentUse, OlderDocumentsAndTheManualOrderGainNoKeys) {
  const auto config =
      parse_document(R"({"projects":[{"id":"p1","title":"A","path":"/a","lastOpenedAt":null}],)"
                     R"("appearance":{"projectOrder":"manual"}})");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config.value().projects[0].last_opened_at, std::nullopt);
  EXPECT_EQ(config.value().appearance.project_order, "manual");
  const std::string text = document_file_text(config.value());
  EXPECT_EQ(text.find("lastOpenedAt"), std::string::npos);
  EXPECT_EQ(text.find("projectOrder"), std::string::npos);
  EXPECT_EQ(document_file_text(default_document()).find("projectOrder"), std::string::npos);
}

// A stamp must be an integer that fits 64 signed bits. The column in a message is where the
// offending value ends: 62 characters come before the stamp, so 1.5 and "1" end at column 65 and
// the 19 digits of 9223372036854775808, one above the largest allowed, at column 81.
TEST(RecentUse, StampsMustBeWholeNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"projects":[{"id":"p","title":"A","path":"/a","lastOpenedAt":1.5}]})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 65"},
      {R"({"projects":[{"id":"p","title":"A","path":"/a","lastOpenedAt":"1"}]})",
       "invalid type: string \"1\", expected i64 at line 1 column 65"},
      {R"({"projects":[{"id":"p","title":"A","path":"/a","lastOpenedAt":9223372036854775808}]})",
       "invalid type: integer `9223372036854775808`, expected i64 at line 1 column 81"},
      {R"({"appearance":{"projectOrder":null}})",
       "invalid type: null, expected a string at line 1 column 34"},
  };
  for (const auto& [text, message] : cases) {
    const auto config = parse_document(text);
    ASSERT_FALSE(config) << text;
    EXPECT_EQ(config.error(), message);
  }
  // Only the type and the range are checked, not whether the time makes sense, so a negative stamp
  // is accepted as it is.
  EXPECT_EQ(parse_document(R"({"projects":[{"id":"p","title":"A","path":"/a","lastOpenedAt":-5}]})")
                .value()
                .projects[0]
                .last_opened_at,
            -5);
  // The same rule holds for an already parsed value, but here it arrives as an exception instead
  // of an error result.
  EXPECT_THROW(json::read_value_as<Project>(parse(R"({"id":"p","title":"A","path":"/a",)"
                                                  R"("lastOpenedAt":2.5})")),
               json::JsonError);
}

// An agent's tools replace only what they are given: the renamed p1 keeps its stamp, and the new
// project, appended as the third, starts without one.
TEST(RecentUse, AgentChangesKeepStampsAndToolsDoNotShowThem) {
  AgentFolder agent;
  agent.store(kDocument);
  ASSERT_TRUE(
      mcp::call_tool_text(agent.host, "update_project", parse(R"({"id":"p1","title":"Renamed"})")));
  ASSERT_TRUE(mcp::call_tool_text(agent.host, "create_project", parse(R"({"path":"/work/new"})")));
  const auto stored = load_config(agent.host);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored.value().projects[0].title, "Renamed");
  EXPECT_EQ(stored.value().projects[0].last_opened_at, 1765000000123);
  EXPECT_EQ(stored.value().projects[2].last_opened_at, std::nullopt);
  EXPECT_EQ(stored.value().appearance.project_order, "recent");

  // The digits are searched for as well as the key, so a stamp shown under another name would also
  // fail the test.
  for (const auto& [tool, arguments] :
       {std::pair{"list_projects", "{}"}, std::pair{"get_project", R"({"id":"p1"})"}}) {
    const auto listed = mcp::call_tool_text(agent.host, tool, parse(arguments));
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed.value().find("lastOpenedAt"), std::string::npos) << tool;
    EXPECT_EQ(listed.value().find("1765000000123"), std::string::npos) << tool;
  }
}

// Wall clock time in milliseconds since the epoch, the unit the returned stamp is compared in.
std::int64_t now_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The stamp cannot be known beforehand, so it is taken from the reply and put into a copy of the
// original config. Comparing the whole file text with that copy then shows that no other value
// moved.
TEST(RecentUse, MarkingACardChangesOnlyItsStamp) {
  AgentFolder agent;
  agent.store(kDocument);
  const AppConfig before = parse_document(kDocument).value();
  mcp::SharedMcpState state;
  CommandContext context{agent.host, state};

  // Taken before the call and compared with a second reading after it. Both bounds are inclusive
  // because the call may finish within one millisecond.
  const std::int64_t earliest = now_milliseconds();
  const auto answer =
      CommandTable::standard().call(context, "mark_project_opened", parse(R"({"projectId":"p2"})"));
  ASSERT_TRUE(answer) << answer.error();
  const auto reply = parse(answer.value().text);
  ASSERT_TRUE(reply["lastOpenedAt"].is_number_integer()) << answer.value().text;
  const std::int64_t stamp = reply["lastOpenedAt"].get<std::int64_t>();
  EXPECT_GE(stamp, earliest);
  EXPECT_LE(stamp, now_milliseconds());

  AppConfig expected = before;
  expected.projects[1].last_opened_at = stamp;
  EXPECT_EQ(agent.stored(), document_file_text(expected));
  EXPECT_TRUE(agent.host.events.empty()) << "the page applies its own stamp";
}

// Three ways to fail: no file, an unknown id and a file that does not parse. A missing file gives
// the same message as an unknown id and is not created; an existing one keeps its bytes, even when
// they are broken.
TEST(RecentUse, MarkingFailsWithoutTheCardAndWritesNothing) {
  AgentFolder agent;
  const auto no_file = mark_project_opened(agent.host, "p1");
  ASSERT_FALSE(no_file);
  EXPECT_EQ(no_file.error(), "未找到项目: p1");
  EXPECT_FALSE(std::filesystem::exists(agent.file()));

  agent.store(kDocument);
  const auto unknown = mark_project_opened(agent.host, "nope");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "未找到项目: nope");
  EXPECT_EQ(agent.stored(), kDocument);

  agent.store("{\"projects\": [");
  const auto unreadable = mark_project_opened(agent.host, "p1");
  ASSERT_FALSE(unreadable);
  // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
  // parser's own wording open.
  EXPECT_EQ(unreadable.error().rfind("配置文件解析失败: ", 0), 0u) << unreadable.error();
  EXPECT_EQ(agent.stored(), "{\"projects\": [");
}

// The window offers to undo an agent's change for a while; launching a card meanwhile must not
// take that away, nor may the undo take the launch's stamp away.
TEST(RecentUse, UndoOfAnAgentsChangeOutlivesAStampAndKeepsIt) {
  AgentFolder agent;
  agent.store(kDocument);
  // The state before the agent's change, which is what the undo writes back.
  const AppConfig base = load_config(agent.host).value();
  ASSERT_TRUE(
      mcp::call_tool_text(agent.host, "update_project", parse(R"({"id":"p2","title":"Changed"})")));
  ASSERT_EQ(agent.host.payloads.at(0)["tool"], "update_project");
  // The revision names the document as the agent left it; the undo goes through only if the
  // document still counts as that one.
  const std::string revision = agent.host.payloads[0]["revision"].get<std::string>();
  const auto stamp = mark_project_opened(agent.host, "p1");
  ASSERT_TRUE(stamp) << stamp.error();

  // The stamp set in between has changed the file, yet the save succeeds, so stamps do not count
  // as a change to the revision.
  const auto undone = save_config_if_unchanged(agent.host, base, revision);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_TRUE(undone.value());
  const AppConfig after = load_config(agent.host).value();
  EXPECT_EQ(after.projects[1].title, "Notes");
  // base still carries p1's old stamp of 1765000000123. The newer one surviving shows that the
  // save takes stamps from the stored file, not from the document it is handed.
  EXPECT_EQ(after.projects[0].last_opened_at, stamp.value());

  // Any other change since still makes the undo stale.
  ASSERT_TRUE(
      mcp::call_tool_text(agent.host, "update_project", parse(R"({"id":"p2","title":"Again"})")));
  // Each change is told as the agent's change, then as the reload.
  const std::string second =
      agent.host.payloads.at(agent.host.payloads.size() - 2)["revision"].get<std::string>();
  AppConfig edited = load_config(agent.host).value();
  edited.projects[0].title = "By hand";
  ASSERT_TRUE(save_config(agent.host, edited));
  // A stale undo is an answer, not a failure: the result holds false, and the edit made by hand
  // stays in the file.
  const auto stale = save_config_if_unchanged(agent.host, base, second);
  ASSERT_TRUE(stale);
  EXPECT_FALSE(stale.value());
  EXPECT_EQ(load_config(agent.host).value(), edited);
}

}  // namespace
}  // namespace velto
