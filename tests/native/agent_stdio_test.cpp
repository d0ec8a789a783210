/*
 * Checks the agent's line-by-line JSON-RPC handling, first one line at a time and then as a whole
 * stream. Single lines go straight to `mcp::answer_stdio_line`, whose optional result tells
 * silence from an answer. Streams go through `served_lines`, which runs `mcp::serve_stdio` over
 * string streams until the input ends and splits what was written. Each table case builds its own
 * `AgentFolder`, so no case sees another's projects or events.
 */
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "mcp/stdio.hpp"

namespace velto {
namespace {

using testing::AgentFolder;
using testing::parse;

constexpr const char* kNoAnswer = nullptr;
// The null id belongs to messages that carry none to echo: an array, a bare number, a notification
// with the wrong version. A request with the wrong version gets the same error under its own id, 5
// in the table, and so needs its own text.
constexpr const char* kInvalidRequest =
    R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";

struct LineCase {
  const char* label;
  std::string line;
  const char* answer;  // kNoAnswer when the line must go unanswered
};

// Answers are compared as exact text, so key order and error positions count. With two messages on
// one line, the first object fills columns 1 to 21 and a space follows, so the error names column
// 23, where the second object starts.
TEST(AgentStdio, AnswersEachLineAsTheHttpEndpointAnswersItsBody) {
  const LineCase cases[] = {
      {"request", R"({"jsonrpc":"2.0","id":7,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"Missing params"},"id":7,"jsonrpc":"2.0"})"},
      {"request ended by CR LF", "{\"id\":\"a\",\"method\":\"Initialize\"}\r",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":"a","jsonrpc":"2.0"})"},
      {"null id is still an id", R"({"id":null,"method":"nothing"})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":null,"jsonrpc":"2.0"})"},
      {"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", kNoAnswer},
      {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"tools/list"}])", kInvalidRequest},
      {"bare value", "42", kInvalidRequest},
      {"another JSON-RPC version", R"({"jsonrpc":"1.0","id":5,"method":"tools/list"})",
       R"({"error":{"code":-32600,"message":"Invalid Request"},"id":5,"jsonrpc":"2.0"})"},
      {"notification of another version", R"({"jsonrpc":"3","method":"notifications/initialized"})",
       kInvalidRequest},
      {"empty line", "", kNoAnswer},
      {"blank line", " \t\r", kNoAnswer},
      {"not JSON", "{",
       R"({"error":{"code":-32700,"message":"EOF while parsing an object at line 1 column 1"},"id":null,"jsonrpc":"2.0"})"},
      {"two messages on one line", R"({"id":1,"method":"x"} {"id":2,"method":"y"})",
       R"({"error":{"code":-32700,"message":"trailing characters at line 1 column 23"},"id":null,"jsonrpc":"2.0"})"},
      {"not UTF-8", "{\"id\":1,\"method\":\"\xff\"}",
       R"({"error":{"code":-32700,"message":"stream did not contain valid UTF-8"},"id":null,"jsonrpc":"2.0"})"},
  };
  for (const LineCase& c : cases) {
    AgentFolder agent;
    mcp::ResourceInterest interest;
    const std::optional<std::string> answer = mcp::answer_stdio_line(agent.host, c.line, interest);
    // Null, unlike an empty string, cannot be confused with an answer that has no text. The
    // dereference in the message runs only when the expectation fails, which is when an answer
    // exists.
    if (c.answer == kNoAnswer) {
      EXPECT_FALSE(answer) << c.label << ": " << *answer;
    } else {
      EXPECT_EQ(answer.value_or("(no answer)"), c.answer) << c.label;
    }
  }
}

// What comes out when `input` is served to its end.
std::vector<std::string> served_lines(AgentFolder& agent, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  mcp::serve_stdio(agent.host, in, out);
  // Checked on the raw text because `std::getline` below returns a last line the same way with or
  // without its line feed.
  EXPECT_TRUE(out.str().empty() || out.str().ends_with('\n')) << out.str();
  std::vector<std::string> lines;
  std::istringstream written(out.str());
  for (std::string line; std::getline(written, line);)
    lines.push_back(line);
  return lines;
}

TEST(AgentStdio, WritesOneLinePerAnswerInOrderUntilTheInputEnds) {
  struct StreamCase {
    const char* label;
    std::string input;
    // Compact JSON, so a text id keeps its quotes and the unparsable line shows up as `null`.
    std::vector<std::string> ids;  // the ids of the answers, in the order written
  };
  const StreamCase cases[] = {
      {"no input", "", {}},
      {"only notifications and blank lines",
       "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n\n\r\n",
       {}},
      {"requests between a notification and a bad line",
       "{\"id\":1,\"method\":\"initialize\"}\n"
       "{\"method\":\"notifications/initialized\"}\n"
       "{\"id\":\"two\",\"method\":\"tools/list\"}\n"
       "not json\n"
       "{\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"list_projects\"}}\n",
       {"1", "\"two\"", "null", "3"}},
      {"last line without its line feed", "{\"id\":1,\"method\":\"tools/list\"}", {"1"}},
  };
  for (const StreamCase& c : cases) {
    AgentFolder agent;
    std::vector<std::string> ids;
    for (const std::string& line : served_lines(agent, c.input))
      ids.push_back(json::write_compact(parse(line)["id"]));
    EXPECT_EQ(ids, c.ids) << c.label;
  }
}

TEST(AgentStdio, AToolChangesTheFileAndItsIndentedTextStaysOnOneLine) {
  AgentFolder agent;
  const std::vector<std::string> lines = served_lines(
      agent,
      "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"create_project\","
      "\"arguments\":{\"path\":\"/tmp/stdio-made\"}}}\n"
      "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"list_projects\"}}\n");
  ASSERT_EQ(lines.size(), 2u);
  const nlohmann::json created = parse(lines[0]);
  EXPECT_EQ(created["result"]["isError"], false) << lines[0];
  // The parsed text contains real line feeds, yet two requests gave exactly two output lines:
  // inside the answer they travel escaped.
  EXPECT_NE(created["result"]["content"][0]["text"].get<std::string>().find('\n'),
            std::string::npos);
  const nlohmann::json listed = parse(lines[1])["result"]["structuredContent"]["projects"];
  ASSERT_EQ(listed.size(), 1u) << lines[1];
  EXPECT_EQ(listed[0]["path"], "/tmp/stdio-made");
  EXPECT_NE(agent.stored().find("/tmp/stdio-made"), std::string::npos);
  // The whole list is compared, so the creation must raise these two events in this order and the
  // listing after it none.
  EXPECT_EQ(agent.host.events,
            (std::vector<std::string>{"velto-agent-change", "velto-config-updated"}));
}

}  // namespace
}  // namespace velto
