#include "mcp/rpc.hpp"

#include <array>
#include <utility>

#include "config/store.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "mcp/catalogue.hpp"
#include "mcp/tools.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr std::string_view kInstructions =
    "Use list_projects to inspect Velto projects, get_project for detailed launch metadata, "
    "list_categories and list_editors to discover available metadata, create_project to add a "
    "Velto project card, update_project to edit an existing card, delete_project to remove one, "
    "and create_category/update_category/delete_category/move_project_to_category to organize "
    "project categories. For create_project, path is required. If the user only gives a local "
    "path, infer the project name from the path and create with defaults, or ask the user to "
    "optionally provide description, category, editor, and commands when richer metadata is "
    "useful.";

struct NamedTool {
  std::string_view name;
  Tool run;
};

constexpr std::array<NamedTool, 11> kTools = {{
    {"list_projects", list_projects},
    {"get_project", get_project},
    {"list_categories", list_categories},
    {"list_editors", list_editors},
    {"create_category", create_category},
    {"update_category", update_category},
    {"delete_category", delete_category},
    {"move_project_to_category", move_project_to_category},
    {"create_project", create_project},
    {"update_project", update_project},
    {"delete_project", delete_project},
}};

// The result of a tools/call request as compact JSON text.
std::string call_tool_result_text(Host& host, const json& request) {
  const auto params = request.find("params");
  std::string name;
  json arguments = json::object();
  if (params->is_object()) {
    if (const auto found = params->find("name"); found != params->end() && found->is_string()) {
      name = found->get<std::string>();
    }
    if (const auto found = params->find("arguments"); found != params->end()) arguments = *found;
  }
  ToolOutcome outcome = call_tool(host, name, arguments);
  return outcome ? tool_success_text(outcome.value())
                 : velto::json::write_compact(tool_failure(outcome.error()));
}

std::string rpc_result_text(const json& id, std::string_view result) {
  velto::json::Writer writer(velto::json::Writer::Layout::Compact);
  writer.begin_object();
  writer.key("id");
  writer.value(id);
  writer.key("jsonrpc");
  writer.string("2.0");
  writer.key("result");
  writer.compact_value(result);
  writer.end_object();
  return writer.take();
}

json text_content(std::string_view text) {
  json item = json::object();
  item["text"] = text;
  item["type"] = "text";
  json content = json::array();
  content.push_back(std::move(item));
  return content;
}

}  // namespace

json rpc_result(const json& id, json result) {
  json response = json::object();
  response["id"] = id;
  response["jsonrpc"] = "2.0";
  response["result"] = std::move(result);
  return response;
}

json rpc_error(const json& id, int code, std::string_view message) {
  return json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

std::string tool_success_text(const json& value) {
  const std::string structured = velto::json::write_compact(value);
  velto::json::Writer writer(velto::json::Writer::Layout::Compact);
  writer.text().reserve(structured.size() * 3);
  writer.begin_object();
  writer.key("content");
  writer.begin_array();
  writer.begin_object();
  writer.key("text");
  writer.indented_string(structured);
  writer.key("type");
  writer.string("text");
  writer.end_object();
  writer.end_array();
  writer.key("isError");
  writer.boolean(false);
  writer.key("structuredContent");
  writer.compact_value(structured);
  writer.end_object();
  return writer.take();
}

json tool_success(const json& value) {
  return velto::json::parse_value(tool_success_text(value)).value();
}

json tool_failure(std::string_view text) {
  return json{{"content", text_content(text)}, {"isError", true}};
}

json initialize_result() {
  return json{{"protocolVersion", "2025-06-18"},
              {"capabilities", {{"tools", {{"listChanged", false}}}}},
              {"serverInfo", {{"name", "VELTO MCP"}, {"version", VELTO_VERSION}}},
              {"instructions", kInstructions}};
}

ToolOutcome call_tool(Host& host, std::string_view name, const json& arguments) {
  auto document = load_config(host);
  if (!document) return document.failure();
  for (const NamedTool& tool : kTools) {
    if (tool.name == name) return tool.run(std::move(document.value()), host, arguments);
  }
  return fail("Unknown tool: " + std::string(name));
}

std::string answer_rpc(Host& host, const json& request) {
  const json id = request.contains("id") ? request["id"] : json(nullptr);
  const auto method = request.find("method");
  if (method == request.end() || !method->is_string()) {
    return velto::json::write_compact(rpc_error(id, kMethodNotFound, "Method not found"));
  }
  const auto& name = method->get_ref<const std::string&>();
  if (name == "initialize") return velto::json::write_compact(rpc_result(id, initialize_result()));
  if (name == "tools/list") {
    return velto::json::write_compact(rpc_result(id, json{{"tools", tool_definitions()}}));
  }
  if (name == "tools/call") {
    if (!request.contains("params")) {
      return velto::json::write_compact(rpc_error(id, kInvalidParams, "Missing params"));
    }
    return rpc_result_text(id, call_tool_result_text(host, request));
  }
  return velto::json::write_compact(rpc_error(id, kMethodNotFound, "Method not found"));
}

json handle_rpc(Host& host, const json& request) {
  return velto::json::parse_value(answer_rpc(host, request)).value();
}

}  // namespace velto::mcp
