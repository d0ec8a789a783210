#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host.hpp"
#include "mcp/resources.hpp"
#include "support/result.hpp"

namespace velto::mcp {

// A request as the HTTP library delivered it, before its body is read.
struct HttpRequest {
  std::string method;
  std::string target;                                        // exactly as sent, query and all
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
};

struct HttpResponse {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  // Further headers of this answer, after the fixed ones.
  std::vector<std::pair<std::string, std::string>> headers = {};
  bool operator==(const HttpResponse&) const = default;
};

inline constexpr std::string_view kSessionHeader = "Mcp-Session-Id";

// What a JSON-RPC POST may do with sessions.
struct PostSession {
  // What the session named by the request follows; none without a session.
  ResourceInterest* interest = nullptr;
  // Starts a session for an initialize sent without one and answers its id; none where the
  // server keeps no sessions.
  std::function<std::string()> start;
};

// Every response carries these, in this order, after the content type.
const std::vector<std::pair<std::string_view, std::string_view>>& cors_headers();

// Web pages of other sites must not reach the server, whether they name themselves in Origin
// or hide behind a DNS name that resolves to the loopback address (Host).
bool origin_allowed(std::string_view origin);
bool host_allowed(std::string_view host);
// Both checks on the request's headers.
bool request_allowed(const HttpRequest& request);
// The value of the first header of that name (compared without regard to ASCII case).
std::optional<std::string_view> header_value(const HttpRequest& request, std::string_view name);
// Whether the Accept header lists the server stream's content type.
bool accepts_event_stream(const HttpRequest& request);
// A JSON-RPC error without an id, as the transport's own refusals carry.
HttpResponse transport_error(unsigned status, int code, std::string_view message);
// A refusal as the SDK servers send theirs: a JSON-RPC error (kRequestRefused) with a null id.
HttpResponse request_refused(unsigned status, std::string_view message);

// The body as text, or why it could not be read.
using BodyResult = Result<std::string>;

// The answer to every request that is not a JSON-RPC POST; none when the request passed the
// checks and its body must be read and handled by answer_rpc_body.
std::optional<HttpResponse> answer_before_body(const HttpRequest& request, std::uint16_t port);
HttpResponse answer_rpc_body(const BodyResult& body, Host& host, const PostSession& session = {});

// Both steps: `read_body` is called only for a JSON-RPC POST that passed the checks.
HttpResponse handle_http_request(const HttpRequest& request,
                                 const std::function<BodyResult()>& read_body, Host& host,
                                 std::uint16_t port);

}  // namespace velto::mcp
