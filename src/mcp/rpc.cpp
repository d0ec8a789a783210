/*
 * Turns one JSON-RPC request into the text of its response. answer_rpc dispatches on the method:
 * it answers the simple ones itself, offers the rest to answer_resources, and sends tools/call
 * through call_tool_text, which loads the configuration and runs the tool. Large values arrive as
 * compact JSON text and are spliced into the response by a Writer instead of being parsed and
 * written again. What lasts between requests here is the tool catalogue's text and the caller's
 * ResourceInterest, which listing and subscribing change.
 */
#include "mcp/rpc.hpp"

#include <utility>

#include "config/store.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "mcp/tool_table.hpp"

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

// A tools/call response, written straight to text around the tool's own text.
std::string tools_call_response(Host& host, const json& id, const json& request) {
  // Static, so that the pointer below has something to refer to when the call brings no arguments.
  static const json kNoArguments = json::object();
  const auto params = request.find("params");
  std::string_view name;
  const json* arguments = &kNoArguments;
  // Malformed params are not refused here: the name stays empty and goes to call_tool_text like
  // any other.
  if (params->is_object()) {
    if (const auto found = params->find("name"); found != params->end() && found->is_string()) {
      // The view points into the request, which outlives the call.
      name = found->get_ref<const std::string&>();
    }
    if (const auto found = params->find("arguments"); found != params->end()) arguments = &*found;
  }
  // A failed tool is still a JSON-RPC result, marked isError, so that the agent reads the reason
  // as the tool's answer.
  const ToolText outcome = call_tool_text(host, name, *arguments);
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  // The indented copy of a value takes up to about three times its compact length.
  if (outcome) out.text().reserve(outcome.value().size() * 4 + 256);
  // Keys are written in alphabetical order, the order in which nlohmann::json keeps an object's
  // members, so both ways of building a response agree.
  out.begin_object();
  out.key("id");
  out.value(id);
  out.key("jsonrpc");
  out.string("2.0");
  out.key("result");
  if (outcome) {
    write_tool_success(out, outcome.value());
  } else {
    out.value(tool_failure(outcome.error()));
  }
  out.end_object();
  return out.take();
}

// The catalogue never changes while the program runs, and agents ask for it often: it is
// written once.
std::string tools_list_response(const json& id) {
  // Initialization of a local static runs once even when threads call together; after that only
  // the id differs between answers.
  static const std::string tools = velto::json::write_compact(tool_definitions());
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  out.text().reserve(tools.size() + 64);
  out.begin_object();
  out.key("id");
  out.value(id);
  out.key("jsonrpc");
  out.string("2.0");
  out.key("result");
  out.begin_object();
  out.key("tools");
  out.compact_value(tools);
  out.end_object();
  out.end_object();
  return out.take();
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
  // nlohmann::json reads a braced list as an object when each element is a pair starting with a
  // string, which is what makes the inner list an object too.
  return json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// `structured` must already be valid compact JSON, as it goes out twice: as an escaped string for
// clients that read text, and unquoted as structuredContent.
void write_tool_success(velto::json::Writer& out, std::string_view structured) {
  out.begin_object();
  out.key("content");
  out.begin_array();
  out.begin_object();
  out.key("text");
  out.indented_string(structured);
  out.key("type");
  out.string("text");
  out.end_object();
  out.end_array();
  out.key("isError");
  out.boolean(false);
  out.key("structuredContent");
  out.compact_value(structured);
  out.end_object();
}

json tool_failure(std::string_view text) {
  return json{{"content", text_content(text)}, {"isError", true}};
}

json initialize_result(const json& params) {
  // A client asking for the newest revision gets it; any other gets the revision every client
  // of this server has spoken so far, which a client that cannot speak it refuses on its own.
  std::string_view version = kEstablishedVersion;
  // params is null when the request had none. A protocolVersion that is not a string simply
  // compares unequal and leaves the established version.
  if (params.is_object()) {
    const auto requested = params.find("protocolVersion");
    if (requested != params.end() && *requested == kNewestVersion) version = kNewestVersion;
  }
  // The tools entry says false because the catalogue is fixed; the resources entry announces the
  // notifications that notifications_for builds.
  return json{{"protocolVersion", version},
              {"capabilities",
               {{"resources", {{"listChanged", true}, {"subscribe", true}}},
                {"tools", {{"listChanged", false}}}}},
              {"serverInfo", {{"name", "VELTO MCP"}, {"version", VELTO_VERSION}}},
              {"instructions", kInstructions}};
}

// The configuration is loaded before the name is looked up, so an unreadable file is reported even
// for an unknown tool. A tool runs through the first function it has of read, act and edit; one
// with neither of the first two must have edit.
ToolText call_tool_text(Host& host, std::string_view name, const json& arguments) {
  auto document = load_shared_config(host);
  if (!document) return document.failure();
  const AgentTool* tool = find_agent_tool(name);
  if (tool == nullptr) return fail("Unknown tool: " + std::string(name));
  if (tool->read != nullptr) return tool->read(*document.value(), arguments);
  if (tool->act != nullptr) {
    ToolOutcome outcome = tool->act(*document.value(), host, arguments);
    if (!outcome) return outcome.failure();
    return velto::json::write_compact(outcome.value());
  }
  nlohmann::json answer;
  // The edit works on the document edit_config passes in, not on the one loaded above, which may
  // be out of date by then.
  auto written = edit_config(host, [&](AppConfig& current) -> Status {
    ToolOutcome outcome = tool->edit(current, arguments);
    if (!outcome) return outcome.failure();
    // The value is carried out through `answer`, since the callback itself can return only a
    // Status.
    answer = std::move(outcome.value());
    return {};
  });
  if (!written) return written.failure();
  // Reached only after edit_config has succeeded, so a failed edit is not announced.
  notify_agent_change(host, tool->name, written.value().config);
  return velto::json::write_compact(answer);
}

namespace {

std::string error_text(const json& id, int code, std::string_view message) {
  return velto::json::write_compact(rpc_error(id, code, message));
}

// The `uri` of the request's params, when it is a string.
std::optional<std::string> uri_param(const json& request) {
  const auto params = request.find("params");
  if (params == request.end() || !params->is_object()) return std::nullopt;
  const auto uri = params->find("uri");
  if (uri == params->end() || !uri->is_string()) return std::nullopt;
  return uri->get<std::string>();
}

// Returns none only when the method is not a resource one, which tells answer_rpc to go on
// looking; errors come back as finished responses.
std::optional<std::string> answer_resources(Host& host, const json& id, std::string_view method,
                                            const json& request, ResourceInterest* interest) {
  // Needs no document, so it is answered even when the configuration cannot be loaded.
  if (method == "resources/templates/list") {
    return velto::json::write_compact(rpc_result(id, resource_templates()));
  }
  if (method == "resources/list" || method == "resources/read") {
    std::optional<std::string> uri;
    if (method == "resources/read") {
      uri = uri_param(request);
      if (!uri) return error_text(id, kInvalidParams, "Invalid params: uri must be a string");
    }
    auto document = load_shared_config(host);
    if (!document) return error_text(id, kInternalError, document.error());
    // No uri can only mean resources/list here, as a read without one has returned above.
    if (!uri) {
      // Set once the document has loaded: a list request that failed does not make the client a
      // follower.
      if (interest != nullptr) interest->follows_list = true;
      return velto::json::write_compact(rpc_result(id, resource_list(*document.value())));
    }
    auto contents = read_resource(*document.value(), *uri);
    if (!contents) return error_text(id, kResourceNotFound, contents.error());
    velto::json::Writer out(velto::json::Writer::Layout::Compact);
    out.begin_object();
    out.key("id");
    out.value(id);
    out.key("jsonrpc");
    out.string("2.0");
    out.key("result");
    // The contents are JSON text already and go in as a value; written as a string they would be
    // escaped a second time.
    out.compact_value(contents.value());
    out.end_object();
    return out.take();
  }
  if (method == "resources/subscribe" || method == "resources/unsubscribe") {
    const auto uri = uri_param(request);
    if (!uri) return error_text(id, kInvalidParams, "Invalid params: uri must be a string");
    if (interest == nullptr) {
      return error_text(id, kInvalidRequest,
                        "Subscriptions need a session: send the Mcp-Session-Id that initialize "
                        "answered with");
    }
    if (method == "resources/unsubscribe") {
      // Erasing a URI that was not subscribed does nothing and still succeeds, so clients may
      // repeat it.
      interest->subscriptions.erase(*uri);
    } else {
      // The size counts bytes: 512 is accepted, 513 is refused.
      if (uri->size() > kLongestSubscribedUri) {
        return error_text(id, kInvalidParams,
                          "Invalid params: uri is longer than " +
                              std::to_string(kLongestSubscribedUri) + " bytes");
      }
      if (!is_resource_uri(*uri)) return error_text(id, kResourceNotFound, "Resource not found");
      // With 1024 subscriptions held, repeating one of them still succeeds, as the set does not
      // grow; only a new URI is refused.
      if (interest->subscriptions.size() >= kMostSubscriptions &&
          !interest->subscriptions.contains(*uri)) {
        return error_text(id, kRequestRefused,
                          "Too many subscriptions: a session follows at most " +
                              std::to_string(kMostSubscriptions) +
                              " resources; unsubscribe from some, or subscribe to " +
                              std::string(kProjectsUri) + " to follow every card");
      }
      interest->subscriptions.insert(*uri);
    }
    return velto::json::write_compact(rpc_result(id, json::object()));
  }
  return std::nullopt;
}

}  // namespace

std::string answer_rpc(Host& host, const json& request, ResourceInterest* interest) {
  // Looked up with contains first, because operator[] on a const object requires the key to be
  // there.
  const json id = request.contains("id") ? request["id"] : json(nullptr);
  // A request that is not an object ends here as well: find gives end() for it.
  const auto method = request.find("method");
  if (method == request.end() || !method->is_string()) {
    return velto::json::write_compact(rpc_error(id, kMethodNotFound, "Method not found"));
  }
  const auto& name = method->get_ref<const std::string&>();
  if (name == "initialize") {
    const auto params = request.find("params");
    return velto::json::write_compact(
        rpc_result(id, initialize_result(params == request.end() ? json() : *params)));
  }
  // Clients ping to check the server is alive; an error here reads to them as a broken server.
  if (name == "ping") return velto::json::write_compact(rpc_result(id, json::object()));
  if (name == "tools/list") return tools_list_response(id);
  // This comes before the tools/call test and the final error, so a none from it just falls
  // through to them.
  if (auto answer = answer_resources(host, id, name, request, interest)) return std::move(*answer);
  if (name == "tools/call") {
    // tools_call_response dereferences params without looking, so this check has to come first.
    if (!request.contains("params")) {
      return velto::json::write_compact(rpc_error(id, kInvalidParams, "Missing params"));
    }
    return tools_call_response(host, id, request);
  }
  return velto::json::write_compact(rpc_error(id, kMethodNotFound, "Method not found"));
}

json handle_rpc(Host& host, const json& request, ResourceInterest* interest) {
  // value() relies on answer_rpc producing valid JSON for errors too. The extra parse is the price
  // of this form; callers that only send the response use answer_rpc.
  return velto::json::parse_value(answer_rpc(host, request, interest)).value();
}

}  // namespace velto::mcp
