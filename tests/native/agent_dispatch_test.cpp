/*
 * Feeds JSON-RPC requests straight to the agent request handler, with no socket between, and
 * compares the answers with fixed JSON text. Requests go through one helper that parses,
 * dispatches and writes compactly, so most checks are byte for byte and the expected texts list
 * their members alphabetically. The cases cover the error envelopes, the initialize handshake, the
 * tool catalogue with its hints, and how store failures and successes are wrapped for the agent.
 * Each test works on a configuration folder of its own.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "mcp/rpc.hpp"
#include "mcp/tool_table.hpp"

namespace velto {
namespace {

using Json = nlohmann::json;
using testing::AgentFolder;
using testing::parse;

// A request that is not JSON is recorded as a test failure and reaches the handler as null.
// Members such as "jsonrpc" may be left out here: the handler answers without them.
std::string answer(AgentFolder& agent, std::string_view request) {
  return json::write_compact(mcp::handle_rpc(agent.host, parse(request)));
}

// Holds bare pointers, so a text built at run time must outlive the array of cases.
struct DispatchCase {
  const char* label;
  const char* request;
  const char* response;
};

TEST(AgentDispatch, AnswersEachRequestWithItsEnvelope) {
  // A result appears twice in a tool answer: as indented JSON escaped inside "text", and as a
  // plain value under "structuredContent". The string must stay alive while the cases below point
  // into it.
  const std::string empty_list =
      R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"projects\": []\n}","type":"text"}],)"
      R"("isError":false,"structuredContent":{"projects":[]}}})";
  // The id comes back as it was sent, be it an array or 3.0, which must not turn into 3. Absent
  // params for tools/call are a protocol error (-32602), while null params get as far as the tool
  // lookup and give a tool result with isError and an empty name.
  const DispatchCase cases[] = {
      {"ping", R"({"jsonrpc":"2.0","id":7,"method":"ping"})",
       R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {"ping with params", R"({"id":"p","method":"ping","params":{"_meta":{}}})",
       R"({"id":"p","jsonrpc":"2.0","result":{}})"},
      {"unknown method", R"({"jsonrpc":"2.0","id":7,"method":"prompts/list"})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
      {"method names are case-sensitive", R"({"id":"a","method":"Initialize"})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":"a","jsonrpc":"2.0"})"},
      {"method missing", R"({"id":1})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":1,"jsonrpc":"2.0"})"},
      {"method not a string", R"({"id":[1,{"b":2}],"method":7})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":[1,{"b":2}],"jsonrpc":"2.0"})"},
      {"tools/call without params", R"({"id":1,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"Missing params"},"id":1,"jsonrpc":"2.0"})"},
      {"tools/call with null params", R"({"id":1,"method":"tools/call","params":null})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool: ","type":"text"}],"isError":true}})"},
      {"tool name not a string", R"({"id":1,"method":"tools/call","params":{"name":5}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool: ","type":"text"}],"isError":true}})"},
      {"unknown tool", R"({"id":1,"method":"tools/call","params":{"name":"list_Projects"}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool: list_Projects","type":"text"}],"isError":true}})"},
      {"tool without arguments",
       R"({"id":2,"method":"tools/call","params":{"name":"list_projects"}})", empty_list.c_str()},
      {"arguments not an object",
       R"({"id":3.0,"method":"tools/call","params":{"name":"get_project","arguments":"p1"}})",
       R"({"id":3.0,"jsonrpc":"2.0","result":{"content":[{"text":"Project not found","type":"text"}],"isError":true}})"},
  };
  for (const DispatchCase& c : cases) {
    // A new folder for each case keeps one request from affecting the next.
    AgentFolder agent;
    EXPECT_EQ(answer(agent, c.request), c.response) << c.label;
  }
}

TEST(AgentDispatch, InitializeAnswersTheRevisionTheClientCanHave) {
  AgentFolder agent;
  // Sent before any initialize: the handler lists its tools without a handshake.
  const std::string list = answer(agent, R"({"id":null,"method":"tools/list"})");
  EXPECT_TRUE(list.starts_with(R"({"id":null,"jsonrpc":"2.0","result":{"tools":[)")) << list;

  struct VersionCase {
    // Raw JSON spliced into the request, so a case can send null or a bare string where an object
    // belongs.
    const char* params;
    const char* version;
  };
  // Only "2025-11-25" is echoed. An older, a later or a non-string revision gets "2025-06-18": the
  // number 20251125 does not count as the date it resembles.
  const VersionCase cases[] = {
      {R"({"protocolVersion":"2025-11-25","capabilities":{}})", "2025-11-25"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2024-11-05"})", "2025-06-18"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
      {R"({"protocolVersion":20251125})", "2025-06-18"},
      {"null", "2025-06-18"},
      {R"("2025-11-25")", "2025-06-18"},
  };
  for (const VersionCase& c : cases) {
    const std::string request =
        std::string(R"({"id":1,"method":"initialize","params":)") + c.params + "}";
    const std::string first = answer(agent, request);
    EXPECT_EQ(first, answer(agent, request)) << c.params << ": nothing is remembered";
    // Copied out, because the parsed answer is a temporary that ends with this statement.
    const Json result = parse(first)["result"];
    EXPECT_EQ(result["protocolVersion"], c.version) << c.params;
    EXPECT_EQ(
        json::write_compact(result["capabilities"]),
        R"({"resources":{"listChanged":true,"subscribe":true},"tools":{"listChanged":false}})");
    EXPECT_EQ(json::write_compact(result["serverInfo"]),
              R"({"name":"VELTO MCP","version":"1.0.1"})");
    const std::string instructions = result["instructions"];
    // Length in bytes, start and end together stand in for the whole text; rewording the
    // instructions means updating these checks too.
    EXPECT_EQ(instructions.size(), 627u);
    EXPECT_TRUE(
        instructions.starts_with("Use list_projects to inspect Velto projects, get_project"));
    EXPECT_TRUE(instructions.ends_with("editor, and commands when richer metadata is useful."));
    // protocolVersion, capabilities, serverInfo and instructions; a fifth member would fail here.
    EXPECT_EQ(result.size(), 4u);
  }
  EXPECT_EQ(parse(answer(agent, R"({"id":1,"method":"initialize"})"))["result"]["protocolVersion"],
            "2025-06-18");
}

// The texts agents were given stay word for word; titles, hints and result schemas come beside
// them.
TEST(AgentDispatch, CatalogueMatchesTheAgentFacingTextsWordForWord) {
  const std::string expected =
      testing::read_bytes(testing::test_data_dir() / "agent" / "tool_catalogue.json");
  AgentFolder agent;
  const Json list = parse(answer(agent, R"({"id":1,"method":"tools/list"})"));
  // Rebuilt from three members per tool, so a new title or hint leaves the comparison alone. The
  // order of the tools still counts, since arrays are compared as text.
  Json specified = Json::array();
  for (const Json& tool : list["result"]["tools"]) {
    specified.push_back(Json{{"name", tool["name"]},
                             {"description", tool["description"]},
                             {"inputSchema", tool["inputSchema"]}});
  }
  // The stored catalogue ends with a newline, which the compact writer does not add.
  EXPECT_EQ(json::write_compact(specified) + "\n", expected);
  EXPECT_EQ(list["result"].size(), 1u) << "no pagination cursor";
}

TEST(AgentDispatch, EveryToolSaysWhatItDoesToTheUsersThings) {
  struct HintCase {
    const char* tool;
    const char* title;
    const char* annotations;
  };
  // Shared by the tools that only read; the destructive and idempotent hints are absent from the
  // text, not false.
  constexpr const char* kReads = R"({"openWorldHint":false,"readOnlyHint":true})";
  // Repeating a deletion or a rename changes nothing more, hence idempotent; creating twice makes
  // two things, hence not. Only launching and opening an editor reach outside Velto and set
  // openWorldHint.
  const HintCase cases[] = {
      {"list_projects", "List projects", kReads},
      {"get_project", "Get project", kReads},
      {"list_categories", "List categories", kReads},
      {"list_editors", "List editors", kReads},
      {"create_category", "Create category",
       R"({"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false})"},
      {"update_category", "Rename category",
       R"({"destructiveHint":true,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":false})"},
      {"delete_category", "Delete category",
       R"({"destructiveHint":true,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":false})"},
      {"move_project_to_category", "Move project to category",
       R"({"destructiveHint":true,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":false})"},
      {"create_project", "Create project",
       R"({"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false})"},
      {"update_project", "Update project",
       R"({"destructiveHint":true,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false})"},
      {"delete_project", "Delete project",
       R"({"destructiveHint":true,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":false})"},
      {"launch_project", "Launch project",
       R"({"destructiveHint":true,"idempotentHint":false,"openWorldHint":true,"readOnlyHint":false})"},
      {"open_project_in_editor", "Open project in editor",
       R"({"destructiveHint":false,"idempotentHint":false,"openWorldHint":true,"readOnlyHint":false})"},
  };
  AgentFolder agent;
  const Json tools = parse(answer(agent, R"({"id":1,"method":"tools/list"})"))["result"]["tools"];
  for (const HintCase& c : cases) {
    // Looked up by name, so this test does not depend on the order of the catalogue.
    const auto tool = std::find_if(tools.begin(), tools.end(),
                                   [&](const Json& entry) { return entry["name"] == c.tool; });
    // Must stop the test, because the lines below dereference the iterator.
    ASSERT_NE(tool, tools.end()) << c.tool;
    EXPECT_EQ((*tool)["title"], c.title) << c.tool;
    EXPECT_EQ(json::write_compact((*tool)["annotations"]), c.annotations) << c.tool;
    EXPECT_EQ((*tool)["outputSchema"]["type"], "object") << c.tool;
  }
}

TEST(AgentDispatch, ToolFailuresFromTheStoreReachTheAgent) {
  AgentFolder agent;
  // The closing brace where a value or a bracket should stand is the 15th character, which is the
  // column the error names.
  agent.store("{\"projects\": [}");
  // The unknown name gets the store's error too, not "Unknown tool": the configuration is loaded
  // before the tool is looked up.
  for (const char* name : {"list_projects", "no_such_tool"}) {
    const Json response = parse(answer(
        agent, std::string(R"({"id":1,"method":"tools/call","params":{"name":")") + name + "\"}}"));
    EXPECT_EQ(response["result"]["isError"], true);
    EXPECT_EQ(response["result"]["content"][0]["text"],
              "配置文件解析失败: expected value at line 1 column 15")
        << name;
  }
  // A failed load must leave the broken document as it was and not replace it with an empty one.
  EXPECT_EQ(agent.stored(), "{\"projects\": [}");
}

TEST(AgentDispatch, ToolSuccessCarriesIndentedTextAndTheValue) {
  // Members are given out of order and come back sorted, at both levels. The empty object and
  // array check that indenting keeps them on one line.
  const Json value = parse(R"({"b":[1,{"d":null,"c":"x"}],"a":{},"e":[]})");
  // The layout applies to the envelope only; the text inside is indented by two spaces all the
  // same.
  json::Writer out(json::Writer::Layout::Compact);
  mcp::write_tool_success(out, json::write_compact(value));
  EXPECT_EQ(
      out.text(),
      R"({"content":[{"text":"{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": \"x\",\n)"
      R"(      \"d\": null\n    }\n  ],\n  \"e\": []\n}","type":"text"}],"isError":false,)"
      R"("structuredContent":{"a":{},"b":[1,{"c":"x","d":null}],"e":[]}})");
}

}  // namespace
}  // namespace velto
