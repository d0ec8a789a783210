/*
 * Decides how the MCP server answers an HTTP request, apart from any actual socket work. The
 * headers are judged first, by answer_before_body: refused hosts and origins, preflights, the
 * small status pages and wrong routes get their answer there, and no body needs to be read for
 * them. An empty result means a JSON-RPC POST, whose body answer_rpc_body then checks step by step
 * before passing the message to answer_rpc. handle_http_request joins the two steps, while a
 * caller that reads bodies in its own way can call them separately, in that order. The functions
 * keep no state between requests.
 */
#include "mcp/http.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "json/value.hpp"
#include "json/writer.hpp"
#include "mcp/message_check.hpp"
#include "mcp/rpc.hpp"
#include "mcp/state.hpp"
#include "support/ascii_case.hpp"
#include "support/utf8.hpp"

namespace velto::mcp {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kText = "text/plain";
constexpr std::string_view kServerName = "VELTO MCP";

// `text` is one of `bases`, alone or followed by ":" and a port of one or more digits.
template <std::size_t N>
bool is_base_with_optional_port(std::string_view text, const std::array<std::string_view, N>& bases,
                                bool ignore_case) {
  for (std::string_view base : bases) {
    if (text.size() < base.size()) continue;
    const std::string_view head = text.substr(0, base.size());
    if (ignore_case ? !equal_ignoring_ascii_case(head, base) : head != base) continue;
    const std::string_view rest = text.substr(base.size());
    if (rest.empty()) return true;
    // The size test also turns down a lone ":", for which all_of would hold over an empty range.
    if (rest.size() >= 2 && rest[0] == ':' &&
        std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

HttpResponse json_response(unsigned status, const Json& value) {
  return HttpResponse{status, std::string(kJson), json::write_compact(value)};
}

HttpResponse text_response(unsigned status) {
  return HttpResponse{status, std::string(kText), {}};
}

HttpResponse forbidden() {
  return transport_error(403, kForbidden, "Forbidden origin");
}

// The media type without its parameters, as browsers and the SDK servers read it: what comes
// before the first ";", without the blanks around it, in any case.
bool is_json_media_type(std::string_view value) {
  // Without a ";" find gives npos, and substr then keeps the whole value.
  value = value.substr(0, value.find(';'));
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  // For " application/json ; charset=utf-8" the part before ";" has its first non-blank at 1 and
  // its last at 16, so 16 characters remain. The early return above ensures that both positions
  // exist.
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  return equal_ignoring_ascii_case(value, kJson);
}

// Browsers send a POST without a preflight only with a content type of a plain form
// (text/plain, among others): insisting on JSON keeps every web page from calling a tool, whatever
// its origin. Two Content-Type fields leave the type in doubt.
bool declares_json_body(const HttpRequest& request) {
  std::optional<std::string_view> declared;
  for (const auto& [name, value] : request.headers) {
    if (!equal_ignoring_ascii_case(name, "Content-Type")) continue;
    // Even two equal fields are refused, which is why this loop does not use header_value: that
    // one stops at the first match.
    if (declared) return false;
    declared = value;
  }
  return declared && is_json_media_type(*declared);
}

// What a GET of the event stream lacks, for clients that meant to open one.
std::string missing_for_stream(const HttpRequest& request) {
  const bool accepts = accepts_event_stream(request);
  const bool in_session = header_value(request, kSessionHeader).has_value();
  if (accepts && !in_session) {
    return "The event stream needs the Mcp-Session-Id header that initialize answered with";
  }
  if (!accepts && in_session) return "The event stream needs the Accept: text/event-stream header";
  return "The event stream needs the Accept: text/event-stream header and the Mcp-Session-Id "
         "header that initialize answered with";
}

}  // namespace

HttpResponse transport_error(unsigned status, int code, std::string_view message) {
  return json_response(status,
                       Json{{"error", {{"code", code}, {"message", message}}}, {"jsonrpc", "2.0"}});
}

HttpResponse request_refused(unsigned status, std::string_view message) {
  return json_response(status, rpc_error(nullptr, kRequestRefused, message));
}

// The view points into the request's own header strings, so it must not outlive the request or a
// change to its headers.
std::optional<std::string_view> header_value(const HttpRequest& request, std::string_view name) {
  for (const auto& [field, value] : request.headers) {
    if (equal_ignoring_ascii_case(field, name)) return value;
  }
  return std::nullopt;
}

bool accepts_event_stream(const HttpRequest& request) {
  const auto accept = header_value(request, "Accept");
  if (!accept) return false;
  std::string lowered(*accept);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered.find("text/event-stream") != std::string::npos;
}

bool request_allowed(const HttpRequest& request) {
  bool origin_seen = false;
  for (const auto& [name, value] : request.headers) {
    // Each Host field has to pass, while for Origin the first field decides. A request without an
    // Origin, as clients other than browsers usually send, is not refused for lacking one.
    if (equal_ignoring_ascii_case(name, "Host") && !host_allowed(value)) return false;
    if (!origin_seen && equal_ignoring_ascii_case(name, "Origin")) {
      origin_seen = true;
      if (!origin_allowed(value)) return false;
    }
  }
  return true;
}

const std::vector<std::pair<std::string_view, std::string_view>>& cors_headers() {
  // Built once, on the first call. The views refer to string literals, so callers may keep them
  // and the returned reference.
  static const std::vector<std::pair<std::string_view, std::string_view>> headers = {
      {"Access-Control-Allow-Origin", "http://localhost"},
      {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, DELETE"},
      {"Access-Control-Allow-Headers",
       "Content-Type, Accept, MCP-Protocol-Version, Mcp-Session-Id, Last-Event-ID"},
      // Pages of the allowed origins read the session id the answer to initialize carries.
      {"Access-Control-Expose-Headers", "Mcp-Session-Id"},
  };
  return headers;
}

bool origin_allowed(std::string_view origin) {
  static constexpr std::array<std::string_view, 5> kOrigins = {
      "http://localhost", "http://127.0.0.1", "https://localhost", "https://127.0.0.1",
      "velto://localhost"};
  // Compared with case, since browsers write the scheme and host of an Origin in lower case; host
  // names in Host may come in any case, so host_allowed ignores it.
  return is_base_with_optional_port(origin, kOrigins, false);
}

bool host_allowed(std::string_view host) {
  static constexpr std::array<std::string_view, 3> kHosts = {"127.0.0.1", "localhost", "[::1]"};
  return is_base_with_optional_port(host, kHosts, true);
}

std::optional<HttpResponse> answer_before_body(const HttpRequest& request, std::uint16_t port) {
  // Comes before the routing so that a refused origin gets 403 on every path, preflights included.
  if (!request_allowed(request)) return forbidden();
  if (request.method == "OPTIONS") return text_response(204);
  const bool get = request.method == "GET";
  if (get && request.target == "/") {
    return json_response(200, Json{{"available", true},
                                   {"config", mcp_client_config(port)},
                                   {"name", kServerName},
                                   {"url", mcp_url(port)}});
  }
  // The target is compared whole, query included: "/health?x=1" falls through to the 404 at the
  // end.
  if (get && request.target == "/health") {
    return json_response(200, Json{{"address", "localhost:" + std::to_string(port)},
                                   {"available", true},
                                   {"name", kServerName},
                                   {"url", mcp_url(port)}});
  }
  if (get && request.target == "/mcp") {
    return json_response(405, Json{{"error", missing_for_stream(request)}});
  }
  if (request.method == "POST" && request.target == "/mcp") {
    if (!declares_json_body(request)) {
      return request_refused(415, "Unsupported Media Type: Content-Type must be application/json");
    }
    // No answer yet: the caller must now read the body and pass it to answer_rpc_body.
    return std::nullopt;
  }
  return json_response(404, Json{{"error", "Not found"}});
}

HttpResponse answer_rpc_body(const BodyResult& body, Host& host, const PostSession& session) {
  // The errors made here, up to the parse, carry a null id, because no id can be known before the
  // message is parsed.
  if (!body) return json_response(400, rpc_error(nullptr, kParseError, body.error()));
  if (!is_valid_utf8(body.value())) {
    return json_response(400,
                         rpc_error(nullptr, kParseError, "stream did not contain valid UTF-8"));
  }
  auto request = json::parse_value(body.value());
  if (!request) return json_response(400, rpc_error(nullptr, kParseError, request.error()));
  if (auto invalid = invalid_message_answer(request.value())) {
    return HttpResponse{400, std::string(kJson), std::move(*invalid)};
  }
  // Notifications and responses carry no id and get no answer.
  if (!request->contains("id")) return text_response(202);
  // Only a message with an id gets this far, so an initialize sent as a notification was already
  // answered with 202 and starts no session.
  HttpResponse answer{200, std::string(kJson), answer_rpc(host, request.value(), session.interest)};
  const auto method = request->find("method");
  // A request already in a session has an interest and keeps that session. The test of
  // session.start matters too: calling an empty std::function throws.
  if (session.interest == nullptr && session.start && method != request->end() &&
      *method == "initialize") {
    answer.headers.emplace_back(kSessionHeader, session.start());
  }
  return answer;
}

HttpResponse handle_http_request(const HttpRequest& request,
                                 const std::function<BodyResult()>& read_body, Host& host,
                                 std::uint16_t port) {
  if (auto answer = answer_before_body(request, port)) return *answer;
  // Passes no PostSession, so the default applies: no interest and no start, and initialize is
  // answered without a session header.
  return answer_rpc_body(read_body(), host);
}

}  // namespace velto::mcp
