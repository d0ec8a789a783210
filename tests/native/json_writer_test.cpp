#include <string>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "json/writer.hpp"
#include "mcp/rpc.hpp"

namespace velto {
namespace {

using Json = nlohmann::json;
using testing::AgentFolder;
using testing::parse;

// The indented layout derived from compact text must be byte for byte what writing the value
// indented and quoting that text gives.
TEST(JsonWriter, QuotedIndentedLayoutMatchesWritingItAgain) {
  const char* const values[] = {
      R"(null)",
      R"(-12.5e3)",
      R"("")",
      R"("plain")",
      R"({})",
      R"([])",
      R"([[],{},[[]],{"a":{}}])",
      R"({"quote\"d":"a \"b\" \\c\\ \\\"","slash":"/\\/"})",
      R"({"controls":"\u0000\u0001\b\t\n\f\r\u001f\u007f","keys:with,brackets[]{}":"[{,:}]"})",
      R"({"ünï":"项目 😀 \u2028","z":[1,-0,1.0,100.0,1e-7,true,false,null]})",
      R"({"deep":[{"x":[{"y":[{"z":"\"\\"}]}]}],"empty":"","n":[0]})",
      R"(["0123456789abcdef0123456789abcdef","abcdefgh\"ijklmnop\\qrstu\nvwxyz","1234567\"8"])",
      R"([[[[[[[[[[[[[[[[[[[[["twenty-one levels, deeper than one run of blanks"]]]]]]]]]]]]]]]]]]]]])",
  };
  for (const char* text : values) {
    const Json value = parse(text);
    std::string expected;
    json::append_quoted(expected, json::write_indented(value));
    std::string derived;
    json::append_quoted_indented(derived, json::write_compact(value));
    EXPECT_EQ(derived, expected) << text;
  }
}

// Strings are checked eight bytes at a time: an escape at any place, before, inside or after
// a block, in strings shorter and longer than one block, is written as the library writes it.
TEST(JsonWriter, QuotingFindsEscapesAtEveryPosition) {
  for (const char special : {'"', '\\', '\n', '\x01', '\x1f', '\x7f'}) {
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 21u}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        std::string quoted;
        json::append_quoted(quoted, text);
        EXPECT_EQ(quoted, Json(text).dump()) << int(special) << " at " << at << " of " << length;
      }
    }
  }
}

// handle_rpc reads the response text back, which would hide keys out of order or text written
// in another layout; the text itself must already be the compact form of its value.
TEST(JsonWriter, ToolResponsesAreWrittenInCanonicalCompactForm) {
  AgentFolder agent;
  agent.store(R"({"categories":[{"id":"c1","name":"Wörk \"A\""}],
    "editors":[{"id":"e1","name":"Ed \\ it","command":"ed","args":["{path}","-q \"x\""]}],
    "defaultEditorId":"e1",
    "projects":[{"id":"p1","title":"Tab\there \\ \"q\" 项目","path":"/tmp/a\nb",
    "categoryId":"c1","description":"\u0001 ctl","presets":[{"id":"s","name":"Start",
    "command":"echo \"hi\" \\"}],"defaultPresetId":"s"},{"id":"p2","title":"","path":"/"}]})");
  const char* const requests[] = {
      R"({"id":1,"method":"tools/call","params":{"name":"list_projects"}})",
      R"({"id":"x","method":"tools/call","params":{"name":"get_project","arguments":{"id":"p1"}}})",
      R"({"id":2.5,"method":"tools/call","params":{"name":"list_categories","arguments":{}}})",
      R"({"id":[1],"method":"tools/call","params":{"name":"get_project","arguments":{"id":"no"}}})",
  };
  for (const char* request : requests) {
    const std::string text = mcp::answer_rpc(agent.host, parse(request));
    EXPECT_EQ(text, json::write_compact(parse(text))) << request;
  }
  EXPECT_EQ(parse(mcp::answer_rpc(agent.host, parse(requests[0])))["result"]["isError"], false);
}

}  // namespace
}  // namespace velto
