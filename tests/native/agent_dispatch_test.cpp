#include <string>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "mcp/tool_table.hpp"
#include "mcp/rpc.hpp"

namespace velto {
namespace {

using Json = nlohmann::json;
using testing::AgentFolder;
using testing::parse;

std::string answer(AgentFolder& agent, std::string_view request) {
  return json::write_compact(mcp::handle_rpc(agent.host, parse(request)));
}

struct DispatchCase {
  const char* label;
  const char* request;
  const char* response;
};

TEST(AgentDispatch, AnswersEachRequestWithItsEnvelope) {
  const std::string empty_list =
      R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"projects\": []\n}","type":"text"}],)"
      R"("isError":false,"structuredContent":{"projects":[]}}})";
  const DispatchCase cases[] = {
      {"ping", R"({"jsonrpc":"2.0","id":7,"method":"ping"})",
       R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {"ping with params", R"({"id":"p","method":"ping","params":{"_meta":{}}})",
       R"({"id":"p","jsonrpc":"2.0","result":{}})"},
      {"unknown method", R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})",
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
    AgentFolder agent;
    EXPECT_EQ(answer(agent, c.request), c.response) << c.label;
  }
}

TEST(AgentDispatch, InitializeIsStatelessAndAlwaysTheSame) {
  AgentFolder agent;
  const std::string list = answer(agent, R"({"id":null,"method":"tools/list"})");
  EXPECT_TRUE(list.starts_with(R"({"id":null,"jsonrpc":"2.0","result":{"tools":[)")) << list;

  const std::string first =
      answer(agent, R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
  const std::string second = answer(agent, R"({"id":1,"method":"initialize"})");
  EXPECT_EQ(first, second);
  const Json result = parse(first)["result"];
  EXPECT_EQ(json::write_compact(result["capabilities"]), R"({"tools":{"listChanged":false}})");
  EXPECT_EQ(json::write_compact(result["serverInfo"]), R"({"name":"VELTO MCP","version":"1.0.1"})");
  EXPECT_EQ(result["protocolVersion"], "2025-06-18");
  const std::string instructions = result["instructions"];
  EXPECT_EQ(instructions.size(), 627u);
  EXPECT_TRUE(instructions.starts_with("Use list_projects to inspect Velto projects, get_project"));
  EXPECT_TRUE(instructions.ends_with("editor, and commands when richer metadata is useful."));
  EXPECT_EQ(result.size(), 4u);
}

TEST(AgentDispatch, CatalogueMatchesTheAgentFacingTextsWordForWord) {
  const std::string expected =
      testing::read_bytes(testing::test_data_dir() / "agent" / "tool_catalogue.json");
  AgentFolder agent;
  const Json list = parse(answer(agent, R"({"id":1,"method":"tools/list"})"));
  EXPECT_EQ(json::write_compact(list["result"]["tools"]) + "\n", expected);
  EXPECT_EQ(list["result"].size(), 1u) << "no pagination cursor";
}

TEST(AgentDispatch, ToolFailuresFromTheStoreReachTheAgent) {
  AgentFolder agent;
  agent.store("{\"projects\": [}");
  for (const char* name : {"list_projects", "no_such_tool"}) {
    const Json response = parse(answer(
        agent, std::string(R"({"id":1,"method":"tools/call","params":{"name":")") + name + "\"}}"));
    EXPECT_EQ(response["result"]["isError"], true);
    EXPECT_EQ(response["result"]["content"][0]["text"],
              "配置文件解析失败: expected value at line 1 column 15")
        << name;
  }
  EXPECT_EQ(agent.stored(), "{\"projects\": [}");
}

TEST(AgentDispatch, ToolSuccessCarriesIndentedTextAndTheValue) {
  const Json value = parse(R"({"b":[1,{"d":null,"c":"x"}],"a":{},"e":[]})");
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
