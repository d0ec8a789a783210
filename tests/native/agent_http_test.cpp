/*
 * Drives the agent's HTTP server over real loopback connections, mostly with hand-written request
 * text, and checks status, headers and body of what comes back. One table covers routing and the
 * checks on origin, host, content type and session; further tests cover reused connections, body
 * limits, idle clients, the choice of port, starting the server thread and event streams. Most
 * tests start a server and talk to it through separate clients, so what one connection suffers
 * must not show on another. One test calls the request handler directly, to see when the body is
 * read.
 */
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "http_client.hpp"
#include "json/value.hpp"
#include "mcp/http.hpp"
#include "mcp/server.hpp"
#include "running_server.hpp"

namespace velto {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using testing::AgentFolder;
using testing::Client;
using testing::get;
using testing::Headers;
using testing::post;
using testing::Reply;
using testing::RunningServer;

// Has no "id" member at all, unlike the refusals below that carry a null id: the origin and host
// checks answer before a body has been read.
std::string forbidden_body() {
  return R"({"error":{"code":-32000,"message":"Forbidden origin"},"jsonrpc":"2.0"})";
}

// The id is spliced in as JSON, so a string id needs its own quotes: R"("x")" gives "id":"x". The
// default serves requests that have no id to return, such as a batch, a bare value or a
// notification.
std::string invalid_request_body(std::string_view id = "null") {
  return R"({"error":{"code":-32600,"message":"Invalid Request"},"id":)" + std::string(id) +
         R"(,"jsonrpc":"2.0"})";
}

// The message goes in unescaped and so must hold no quotes or backslashes.
std::string refused_body(std::string_view message) {
  return R"({"error":{"code":-32000,"message":")" + std::string(message) +
         R"("},"id":null,"jsonrpc":"2.0"})";
}

// A plain error object and not a JSON-RPC envelope, as with the "Not found" answers.
std::string stream_needs(std::string_view what) {
  return R"({"error":"The event stream needs )" + std::string(what) + R"("})";
}

// When both are missing, the answer names the Accept header first and joins the two with " and ".
constexpr std::string_view kNeedsSession =
    "the Mcp-Session-Id header that initialize answered with";
constexpr std::string_view kNeedsAccept = "the Accept: text/event-stream header";

// A POST to /mcp whose header lines (Content-Type among them, or not) the case gives.
std::string post_with(std::string_view headers, std::string_view body) {
  // Each header line passed in must end with its own CRLF, because Content-Length follows
  // directly. An empty text gives a request without a Content-Type.
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(headers) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// The program sets exactly these five, in this order; the library adds only the length and, when
// it closes the connection, a Connection header.
void expect_program_headers(const Reply& reply, std::string_view content_type,
                            const std::string& label) {
  // Guards the iterator arithmetic below. A failure leaves only this helper, and the caller goes
  // on to its next case.
  ASSERT_GE(reply.headers.size(), 5u) << label;
  const Headers expected = {
      {"Content-Type", std::string(content_type)},
      {"Access-Control-Allow-Origin", "http://localhost"},
      {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, DELETE"},
      {"Access-Control-Allow-Headers",
       "Content-Type, Accept, MCP-Protocol-Version, Mcp-Session-Id, Last-Event-ID"},
      {"Access-Control-Expose-Headers", "Mcp-Session-Id"},
  };
  EXPECT_EQ(Headers(reply.headers.begin(), reply.headers.begin() + 5), expected) << label;
  for (std::size_t i = 5; i < reply.headers.size(); ++i) {
    const std::string& name = reply.headers[i].first;
    EXPECT_TRUE(name == "Content-Length" || name == "Connection") << label << ": " << name;
  }
}

// Request and body are owned strings because many are built from the port, which is known only
// once the server runs.
struct RouteCase {
  const char* label;
  std::string request;
  unsigned status;
  const char* content_type;
  std::string body;
};

TEST(AgentHttp, RoutesChecksAndBodies) {
  RunningServer server;
  const std::string port = std::to_string(server.port());
  const std::string url = "http://127.0.0.1:" + port + "/mcp";
  // The client configuration, which the status document embeds as a JSON value and not as text.
  const std::string config =
      R"({"mcpServers":{"velto":{"type":"streamable-http","url":")" + url + R"("}}})";
  const std::string list_call = R"({"jsonrpc":"2.0","id":4,"method":"tools/call",)"
                                R"("params":{"name":"list_projects","arguments":{}}})";
  const std::string list_answer =
      R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"projects\": []\n}",)"
      R"("type":"text"}],"isError":false,"structuredContent":{"projects":[]}}})";
  // No "id" member here either, even when the request in the unknown session had one.
  const std::string session_not_found =
      R"({"error":{"code":-32001,"message":"Session not found"},"jsonrpc":"2.0"})";
  // Takes the message from the parser itself, so a change in the parser's wording does not break
  // this test; what is checked is that the message arrives in the envelope.
  const std::string parse_error = R"({"error":{"code":-32700,"message":")" +
                                  json::parse_value("{").error() +
                                  R"("},"id":null,"jsonrpc":"2.0"})";
  const std::string health = R"({"address":"localhost:)" + port +
                             R"(","available":true,"name":"VELTO MCP","url":")" + url + "\"}";
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
  // Would change the store if it ran. It is sent with a refused content type, and the store is
  // searched for its name at the end.
  const std::string create_call =
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call",)"
      R"("params":{"name":"create_category","arguments":{"name":"From a page"}}})";
  const std::string unsupported =
      refused_body("Unsupported Media Type: Content-Type must be application/json");
  // Several cases fix the order of the checks. A foreign origin with an unknown session gets 403
  // and not 404, so the origin comes first; an unknown session without the Accept header gets 405
  // and not 404, so the header is checked before the session is looked up. Paths match exactly:
  // "/mcp/" and "/mcp?x=1" are not found. A null id still asks for an answer (200), while a
  // message with no id is a notification and gets an empty 202.
  const RouteCase cases[] = {
      {"status document", get("/"), 200, "application/json",
       R"({"available":true,"config":)" + config + R"(,"name":"VELTO MCP","url":")" + url + "\"}"},
      {"health document", get("/health"), 200, "application/json", health},
      {"event stream without session or Accept", get("/mcp"), 405, "application/json",
       stream_needs(std::string(kNeedsAccept) + " and " + std::string(kNeedsSession))},
      {"event stream without Accept", get("/mcp", "Mcp-Session-Id: nope\r\n"), 405,
       "application/json", stream_needs(kNeedsAccept)},
      {"trailing slash", get("/mcp/"), 404, "application/json", R"({"error":"Not found"})"},
      {"query string", post("/mcp?x=1", list_call), 404, "application/json",
       R"({"error":"Not found"})"},
      {"other method", "PUT /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 404,
       "application/json", R"({"error":"Not found"})"},
      {"preflight from a local page",
       "OPTIONS /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:1420\r\n\r\n", 204,
       "text/plain", ""},
      {"preflight from another site",
       "OPTIONS /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: https://evil.example\r\n\r\n", 403,
       "application/json", forbidden_body()},
      {"preflight through a foreign host name",
       "OPTIONS /mcp HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403, "application/json",
       forbidden_body()},
      {"end of a session without its id", "DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n\r\n", 400,
       "application/json",
       R"({"error":{"code":-32600,"message":"Mcp-Session-Id is required to end a session"},"jsonrpc":"2.0"})"},
      {"end of an unknown session",
       "DELETE /mcp HTTP/1.1\r\nHost: localhost\r\nMcp-Session-Id: nope\r\n\r\n", 404,
       "application/json", session_not_found},
      {"stream of an unknown session",
       get("/mcp", "Accept: text/event-stream\r\nMcp-Session-Id: nope\r\n"), 404,
       "application/json", session_not_found},
      {"stream without a session", get("/mcp", "Accept: text/event-stream\r\n"), 405,
       "application/json", stream_needs(kNeedsSession)},
      {"request in an unknown session", post("/mcp", list_call, "Mcp-Session-Id: nope\r\n"), 404,
       "application/json", session_not_found},
      {"stream from another site",
       get("/mcp",
           "Accept: text/event-stream\r\nMcp-Session-Id: nope\r\nOrigin: http://evil.example\r\n"),
       403, "application/json", forbidden_body()},
      {"foreign origin on GET", get("/", "Origin: https://evil.example\r\n"), 403,
       "application/json", forbidden_body()},
      {"foreign origin on POST", post("/mcp", list_call, "Origin: http://localhost.evil.com\r\n"),
       403, "application/json", forbidden_body()},
      {"origin with a colon but no port", post("/mcp", list_call, "Origin: http://localhost:\r\n"),
       403, "application/json", forbidden_body()},
      {"null origin", post("/mcp", list_call, "Origin: null\r\n"), 403, "application/json",
       forbidden_body()},
      {"origin header name in any case", get("/health", "oRiGiN: http://127.0.0.1.nip.io\r\n"), 403,
       "application/json", forbidden_body()},
      {"only the first origin counts",
       post("/mcp", list_call, "Origin: http://localhost\r\nOrigin: http://evil.example\r\n"), 200,
       "application/json", list_answer},
      {"local development origin", post("/mcp", list_call, "Origin: http://localhost:1420\r\n"),
       200, "application/json", list_answer},
      {"local address origin", post("/mcp", list_call, "Origin: http://127.0.0.1:5173\r\n"), 200,
       "application/json", list_answer},
      {"the window's own origin", post("/mcp", list_call, "Origin: velto://localhost\r\n"), 200,
       "application/json", list_answer},
      {"foreign host name (DNS rebinding)",
       "GET /health HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n\r\n", 403,
       "application/json", forbidden_body()},
      {"host that only begins with localhost",
       "GET /health HTTP/1.1\r\nHost: localhost.attacker.example\r\n\r\n", 403, "application/json",
       forbidden_body()},
      {"loopback host names", "GET /health HTTP/1.1\r\nHost: LocalHost:" + port + "\r\n\r\n", 200,
       "application/json", health},
      {"IPv6 loopback host", "GET /health HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", 200,
       "application/json", health},
      {"notification", post("/mcp", R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
       202, "text/plain", ""},
      {"batch is refused", post("/mcp", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"), 400,
       "application/json", invalid_request_body()},
      {"bare value", post("/mcp", "7"), 400, "application/json", invalid_request_body()},
      {"text value", post("/mcp", R"("ping")"), 400, "application/json", invalid_request_body()},
      {"another JSON-RPC version", post("/mcp", R"({"jsonrpc":"1.0","id":3,"method":"ping"})"), 400,
       "application/json", invalid_request_body("3")},
      {"version as a number", post("/mcp", R"({"jsonrpc":2.0,"id":"x","method":"ping"})"), 400,
       "application/json", invalid_request_body(R"("x")")},
      {"notification of another version",
       post("/mcp", R"({"jsonrpc":"1.0","method":"notifications/initialized"})"), 400,
       "application/json", invalid_request_body()},
      {"no content type", post_with("", ping), 415, "application/json", unsupported},
      {"plain text from a local page, as sent without a preflight",
       post_with("Origin: http://localhost:3000\r\nContent-Type: text/plain\r\n", create_call), 415,
       "application/json", unsupported},
      {"form", post_with("Content-Type: application/x-www-form-urlencoded\r\n", ping), 415,
       "application/json", unsupported},
      {"JSON only in another type's parameter",
       post_with("Content-Type: text/plain; a=application/json\r\n", ping), 415, "application/json",
       unsupported},
      {"a longer type", post_with("Content-Type: application/jsonl\r\n", ping), 415,
       "application/json", unsupported},
      {"two content types",
       post_with("Content-Type: application/json\r\nContent-Type: text/plain\r\n", ping), 415,
       "application/json", unsupported},
      {"JSON with a charset", post_with("Content-Type: application/json; charset=utf-8\r\n", ping),
       200, "application/json", pong},
      {"JSON in another case, with blanks",
       post_with("Content-Type: \tApplication/JSON ;charset=UTF-8\r\n", ping), 200,
       "application/json", pong},
      {"null id is an id", post("/mcp", R"({"id":null,"method":"ping"})"), 200, "application/json",
       R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {"not JSON", post("/mcp", "{"), 400, "application/json", parse_error},
      {"not UTF-8", post("/mcp", "{\"id\":1,\"method\":\"\xff\"}"), 400, "application/json",
       R"({"error":{"code":-32700,"message":"stream did not contain valid UTF-8"},"id":null,"jsonrpc":"2.0"})"},
      {"tool call", post("/mcp", list_call), 200, "application/json", list_answer},
  };
  for (const RouteCase& c : cases) {
    // A connection per case, because some refusals end theirs.
    Client client(server.port());
    const Reply reply = client.exchange(c.request);
    EXPECT_EQ(reply.status, c.status) << c.label;
    EXPECT_EQ(reply.body, c.body) << c.label;
    expect_program_headers(reply, c.content_type, c.label);
  }
  // Looks for the category that the text/plain case tried to create.
  EXPECT_EQ(server.agent.stored().find("From a page"), std::string::npos)
      << "a refused body changes nothing";
}

TEST(AgentHttp, ServesManyRequestsOnOneConnection) {
  RunningServer server;
  // The one client stays for the whole test: each answer must end exactly where its length says,
  // or the next one would be misread.
  Client client(server.port());
  for (int i = 0; i < 3; ++i) {
    const Reply reply = client.exchange(post("/mcp", R"({"id":1,"method":"initialize"})"));
    EXPECT_EQ(reply.status, 200u);
  }
  // A chunked body is read whole.
  const Reply chunked = client.exchange(
      "POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nHost: "
      "localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
      "8\r\n{\"id\":9,\r\n13\r\n\"method\":\"nothing\"}\r\n0\r\n\r\n");
  // Chunk sizes are hexadecimal: 8 covers {"id":9, and 13 means the 19 bytes from "method" to the
  // closing brace. The id comes from the first chunk and the unknown method from the second, so
  // this answer needs both.
  EXPECT_EQ(chunked.body,
            R"({"error":{"code":-32601,"message":"Method not found"},"id":9,"jsonrpc":"2.0"})");
  const Reply created = client.exchange(post(
      "/mcp",
      R"({"id":2,"method":"tools/call","params":{"name":"create_category","arguments":{"name":"Work"}}})"));
  EXPECT_NE(created.body.find(R"("name":"Work")"), std::string::npos) << created.body;
  // Compared whole, so the earlier initialize requests and the unknown method must have raised no
  // event. The list is read as soon as the answer is in; both events must therefore be recorded
  // before the answer is sent.
  EXPECT_EQ(server.agent.host.events,
            (std::vector<std::string>{"velto-agent-change", "velto-config-updated"}));
}

struct HeadCase {
  const char* label;
  std::string request;
  unsigned status;
};

// A HEAD answer is read as clients read it, headers only; the next answer on the same connection
// must then begin right where those headers ended.
TEST(AgentHttp, HeadAnswersCarryNoBodyOnAReusedConnection) {
  RunningServer server;
  const std::string health = R"({"address":"localhost:)" + std::to_string(server.port()) +
                             R"(","available":true,"name":"VELTO MCP","url":"http://127.0.0.1:)" +
                             std::to_string(server.port()) + R"(/mcp"})";
  // HEAD is not served as a GET without its body: /health answers GET with 200 but HEAD with 404.
  const HeadCase cases[] = {
      {"not found", "HEAD /health HTTP/1.1\r\nHost: localhost\r\n\r\n", 404},
      {"forbidden origin",
       "HEAD /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: https://evil.example\r\n\r\n", 403},
  };
  for (const HeadCase& c : cases) {
    // Uses Beast directly, because the parser has to be told that this answer has no body.
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    // Shared by both reads. Bytes that arrive beyond the first headers stay in here and are parsed
    // as the start of the next answer, which is how a stray body would show.
    beast::flat_buffer buffer;
    asio::write(socket, asio::buffer(c.request));
    http::response_parser<http::empty_body> head;
    // Makes the parser treat the message as complete once the headers end, whatever length they
    // announce.
    head.skip(true);
    http::read(socket, buffer, head);
    EXPECT_EQ(head.get().result_int(), c.status) << c.label;
    // The error body a GET would get is not announced by its length either.
    EXPECT_EQ(head.get().find(http::field::content_length), head.get().end()) << c.label;

    // Sent on the same socket, straight after the headers of the HEAD answer.
    asio::write(socket, asio::buffer(get("/health")));
    http::response_parser<http::string_body> next;
    // With an error code the read reports a broken answer under the case's label; without one it
    // would throw.
    beast::error_code error;
    http::read(socket, buffer, next, error);
    ASSERT_FALSE(error) << c.label << ": " << error.message();
    EXPECT_EQ(next.get().result_int(), 200u) << c.label;
    // The whole body must match: leftovers of the previous answer would have shifted or spoiled
    // it.
    EXPECT_EQ(next.get().body(), health) << c.label;
  }
}

TEST(AgentHttp, SendsInterimContinueBeforeReadingTheBody) {
  RunningServer server;
  Client client(server.port());
  const std::string body = R"({"id":"x","method":"tools/list"})";
  // Headers only. The body is held back until the server has asked for it, so a server that waited
  // for the body first would never get to the interim answer.
  client.send(
      "POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nHost: 127.0.0.1\r\nExpect: "
      "100-continue\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n");
  // The interim answer is only a status line and a blank line; the real answer is received
  // separately after the body.
  EXPECT_TRUE(client.read_until_blank_line().starts_with("HTTP/1.1 100 Continue\r\n"));
  client.send(body);
  const Reply reply = client.receive();
  EXPECT_EQ(reply.status, 200u);
  EXPECT_TRUE(reply.body.starts_with(R"({"id":"x","jsonrpc":"2.0","result":{"tools":[)"));
}

TEST(AgentHttp, RefusesBodiesOverTheLimitAndKeepsServing) {
  mcp::ServerLimits limits;
  // Small enough that each case below can exceed it with a short body.
  limits.body_limit = 1024;
  RunningServer server(limits);
  {
    Client client(server.port());
    // Valid JSON of 2039 bytes, so only its size can be the reason for the refusal.
    const std::string big =
        R"({"id":1,"method":"tools/list","pad":")" + std::string(2000, 'x') + "\"}";
    const Reply reply = client.exchange(post("/mcp", big));
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(
        reply.body,
        R"({"error":{"code":-32700,"message":"body limit exceeded"},"id":null,"jsonrpc":"2.0"})");
    // The rest of the body may still be on its way, so the connection cannot carry another
    // request.
    EXPECT_TRUE(client.closed_by_server());
  }
  const std::string limit_error =
      R"({"error":{"code":-32700,"message":"body limit exceeded"},"id":null,"jsonrpc":"2.0"})";
  {
    // Refused at once, without inviting the client to send what it announced.
    Client client(server.port());
    // No body is ever sent. The first answer must already be the final 400 for the announced 5000
    // bytes; a 100 Continue would leave both sides waiting.
    const Reply reply = client.exchange(
        "POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nHost: localhost\r\nExpect: "
        "100-continue\r\nContent-Length: "
        "5000\r\n\r\n");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(reply.body, limit_error);
  }
  {
    Client client(server.port());
    // Hexadecimal 384 is 900, so one chunk fits the limit of 1024 and two, 1800 bytes, do not.
    // With no Content-Length to judge by, the server has to count while it reads.
    const std::string chunk(900, ' ');
    const Reply reply = client.exchange(
        "POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nHost: "
        "localhost\r\nTransfer-Encoding: chunked\r\n\r\n384\r\n" +
        chunk + "\r\n384\r\n" + chunk + "\r\n0\r\n\r\n");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(reply.body, limit_error);
  }
  // A new connection shows that the refusals ended only their own connections.
  Client next(server.port());
  EXPECT_EQ(next.exchange(get("/health")).status, 200u);
}

TEST(AgentHttp, SilentAndBrokenClientsDoNotHoldTheServer) {
  mcp::ServerLimits limits;
  // Short, so that the test can wait for the server to drop its silent clients.
  limits.idle_timeout = std::chrono::milliseconds(300);
  RunningServer server(limits);
  // Breaks off inside the Host line, so the headers never end.
  Client half_header(server.port());
  half_header.send("POST /mcp HTTP/1.1\r\nHost: 127.0");
  // Announces 100 bytes and sends 6, so the server is left waiting for the body.
  Client half_body(server.port());
  half_body.send(
      "POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nHost: localhost\r\nContent-Length: "
      "100\r\n\r\n{\"id\":");
  Client garbage(server.port());
  // The length is passed because the text holds NUL bytes; without it the string would end after
  // three characters.
  garbage.send(std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\0\0\r\n\r\n", 18));
  Client forbidden_with_body(server.port());
  const Reply refused =
      forbidden_with_body.exchange(post("/mcp", "{\"id\":1}", "Origin: https://evil.example\r\n"));
  EXPECT_EQ(refused.status, 403u);

  // Served while the two unfinished requests above are still held open by their clients.
  Client next(server.port());
  EXPECT_EQ(next.exchange(get("/health")).status, 200u);

  EXPECT_TRUE(garbage.closed_by_server());
  EXPECT_TRUE(forbidden_with_body.closed_by_server()) << "an unread body ends the connection";
  EXPECT_TRUE(half_header.closed_by_server()) << "closed after the idle timeout";
  EXPECT_TRUE(half_body.closed_by_server());
  // This client did nothing wrong: the timeout also runs between requests, so a client must be
  // ready to connect again.
  EXPECT_TRUE(next.closed_by_server()) << "an idle kept-alive connection is closed as well";
  Client last(server.port());
  EXPECT_EQ(last.exchange(get("/health")).status, 200u);
}

// Holds a port so that the server cannot bind it.
class OccupiedPort {
 public:
  // Port 0 lets the system pick a free port. The acceptor opens, binds and listens in its
  // constructor and holds the port until it is destroyed.
  OccupiedPort() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  // Must be declared before the acceptor, which is built from it and has to be destroyed first.
  asio::io_context io_;
  tcp::acceptor acceptor_;
};

// The temporary is destroyed as the function returns, so the port it names is released again for
// the server under test to bind.
std::uint16_t free_port() {
  return OccupiedPort().port();
}

TEST(AgentHttp, FallsBackToTheSecondPortAndReportsBothTaken) {
  OccupiedPort first;
  const std::uint16_t second = free_port();
  {
    AgentFolder agent;
    mcp::SharedMcpState state;
    // The ports are tried in the order given: the first is held, so the second must be taken.
    mcp::McpServer server(agent.host, state, {first.port(), second});
    ASSERT_TRUE(server.listen());
    // Taken between listen and run: the state is already published once the port is bound, before
    // any request is served.
    const mcp::McpState status = state.snapshot();
    EXPECT_TRUE(status.available);
    EXPECT_EQ(status.address, "localhost:" + std::to_string(second));
    EXPECT_EQ(status.url, mcp::mcp_url(second));
    EXPECT_EQ(status.config_json, mcp::mcp_client_config(second));
    EXPECT_EQ(status.error, std::nullopt);
    // Running blocks until the server is stopped, so it needs a thread of its own.
    std::thread serving([&] { server.run(); });
    Client client(second);
    EXPECT_NE(client.exchange(get("/health")).body.find("\"localhost:" + std::to_string(second)),
              std::string::npos);
    // Stop has to come before join, which would otherwise wait for a run that does not end. Both
    // must happen before the server goes out of scope.
    server.stop();
    serving.join();
  }
  // With this one held as well, neither port in the list can be bound.
  OccupiedPort other;
  AgentFolder agent;
  mcp::SharedMcpState state;
  mcp::McpServer server(agent.host, state, {first.port(), other.port()});
  EXPECT_FALSE(server.listen());
  const mcp::McpState status = state.snapshot();
  EXPECT_FALSE(status.available);
  // When nothing could be bound, the state names 52501 and not one of the two ports that were
  // tried.
  EXPECT_EQ(status.address, "localhost:52501");
  EXPECT_EQ(status.config_json, mcp::mcp_client_config(52501));
  ASSERT_TRUE(status.error);
  EXPECT_EQ(*status.error, testing::os_error(EADDRINUSE, 10048));  // WSAEADDRINUSE
}

// Checks up to 500 times, 10 ms apart, so it gives up after about five seconds. The condition is
// tried before the first wait, so one that already holds costs no time.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(AgentHttp, StartsOnceAndMayRetryAfterAFailure) {
  auto agent = std::make_shared<AgentFolder>();
  // Points at the host inside the folder object but shares ownership of the whole object, so
  // whoever keeps this pointer keeps the configuration folder alive too.
  std::shared_ptr<Host> host(agent, &agent->host);
  auto state = std::make_shared<mcp::SharedMcpState>();
  OccupiedPort first;
  OccupiedPort second;
  mcp::start_mcp_server(host, state, {first.port(), second.port()});
  // The server starts on its own thread, so the outcome has to be waited for. The error is the
  // sign that both ports were tried.
  ASSERT_TRUE(eventually([&] { return state->snapshot().error.has_value(); }));
  EXPECT_FALSE(state->snapshot().available);

  // The failed thread has ended, so a later start tries again.
  const std::uint16_t port = free_port();
  // Reuses the state that holds the error, which this start must turn to available.
  mcp::start_mcp_server(host, state, {port});
  ASSERT_TRUE(eventually([&] { return state->snapshot().available; }));
  EXPECT_EQ(state->snapshot().address, "localhost:" + std::to_string(port));

  // A server thread exists now: further starts do nothing.
  auto other_state = std::make_shared<mcp::SharedMcpState>();
  mcp::start_mcp_server(host, other_state, {free_port()});
  // There is no event to wait for when nothing should happen, so the test allows a fixed time in
  // which a wrongly started server would have shown itself in the state.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Still exactly the default: the ignored start reports neither success nor an error.
  EXPECT_EQ(other_state->snapshot(), mcp::default_mcp_state());
  // The server from the second start still answers on its own port.
  Client client(port);
  EXPECT_EQ(client.exchange(get("/health")).status, 200u);
}

TEST(AgentHttp, HandlesRequestsWithoutASocket) {
  AgentFolder agent;
  bool body_read = false;
  // The handler gets the body through a callback, which lets it answer without reading at all. The
  // flag records whether it was called.
  const auto read_body = [&]() -> mcp::BodyResult {
    body_read = true;
    return std::string(R"({"id":1,"method":"initialize"})");
  };
  // Method, target and headers; the foreign origin alone decides the answer.
  const mcp::HttpRequest refused{"POST", "/mcp", {{"Origin", "https://evil.example"}}};
  EXPECT_EQ(mcp::handle_http_request(refused, read_body, agent.host, 52501).status, 403u);
  EXPECT_FALSE(body_read) << "a refused request's body is never read";
  // Header names in lower case, as a client may send them, must be recognised as well.
  const mcp::HttpRequest accepted{
      "POST", "/mcp", {{"host", "127.0.0.1:52501"}, {"content-type", "application/json"}}};
  EXPECT_EQ(mcp::handle_http_request(accepted, read_body, agent.host, 52501).status, 200u);
  EXPECT_TRUE(body_read);
  // A body that cannot be read is answered like one that does not parse: code -32700, with the
  // reason as the message and a null id.
  const auto failed_read = []() -> mcp::BodyResult { return fail("connection reset"); };
  EXPECT_EQ(mcp::handle_http_request(accepted, failed_read, agent.host, 52501).body,
            R"({"error":{"code":-32700,"message":"connection reset"},"id":null,"jsonrpc":"2.0"})");
}

// Returns the first header of that name in any letter case, or an empty text when there is none.
std::string header(const Reply& reply, std::string_view name) {
  for (const auto& [field, value] : reply.headers) {
    // The name is rebuilt from pointer and size because Beast's string view may be a different
    // type from the standard one.
    if (beast::iequals(field, beast::string_view(name.data(), name.size()))) return value;
  }
  return {};
}

// A session from initialize to its end: the stream it opens carries what it subscribed to while
// other requests go on, a lost stream picks up where it left off, and an ended session is gone.
TEST(AgentHttp, SessionsStreamTheChangesTheyFollow) {
  RunningServer server;
  // Stored before the session begins, so that the subscription below has a project to follow.
  server.agent.store(R"({"projects":[{"id":"p1","title":"Site","path":"/work/site"}]})");
  Client requests(server.port());
  const Reply initialized = requests.exchange(post("/mcp", R"({"id":1,"method":"initialize"})"));
  const std::string id = header(initialized, "Mcp-Session-Id");
  ASSERT_EQ(id.size(), 32u) << "128 random bits as hex";
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_NE(header(requests.exchange(post("/mcp", R"({"id":1,"method":"initialize"})")),
                   "Mcp-Session-Id"),
            id)
      << "each initialize without a session starts its own";
  // Ends with its own CRLF, so it can be appended to other header lines as it is.
  const std::string in_session = "Mcp-Session-Id: " + id + "\r\n";
  const auto call = [&](std::string_view body) {
    return requests.exchange(post("/mcp", body, in_session));
  };

  // Needs a connection of its own: the answer stays open, and nothing else could be asked on it.
  Client stream(server.port());
  // Only sent, not exchanged, because this answer has no end to wait for until the session is
  // over.
  stream.send(get("/mcp", "Accept: text/event-stream\r\n" + in_session));
  const std::string head = stream.read_until_text("\r\n\r\n", std::chrono::seconds(5));
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
  EXPECT_NE(head.find("Content-Type: text/event-stream\r\n"), std::string::npos) << head;
  // The length of a stream is not known in advance, so chunks have to carry it.
  EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;

  // The open stream holds up nothing; requests without a session still work.
  EXPECT_EQ(
      call(R"({"id":2,"method":"resources/subscribe","params":{"uri":"velto://projects/p1"}})")
          .body,
      R"({"id":2,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(requests.exchange(post("/mcp", R"({"id":3,"method":"ping"})")).status, 200u);

  // A change by hand, then one by an agent of this server.
  server.agent.store(R"({"projects":[{"id":"p1","title":"Renamed","path":"/work/site"}]})");
  // A blank line ends an event, so this reads up to the end of the first one. Event ids start at
  // 1.
  const std::string first = stream.read_until_text("\n\n", std::chrono::seconds(5));
  EXPECT_NE(
      first.find(
          R"(id: 1)"
          "\n"
          R"(data: {"jsonrpc":"2.0","method":"notifications/resources/updated","params":{"uri":"velto://projects/p1"}})"),
      std::string::npos)
      << first;
  // A change through a tool call reaches the stream the same way and takes the next id.
  call(
      R"({"id":4,"method":"tools/call","params":{"name":"update_project","arguments":{"projectId":"p1","title":"Again"}}})");
  EXPECT_NE(stream.read_until_text("\n\n", std::chrono::seconds(5)).find("id: 2\n"),
            std::string::npos);

  // A second stream that lost the first event after 1 gets it again.
  Client resumed(server.port());
  // The header names the last event the client has seen, so replay starts after it: event 2 comes
  // again and event 1 does not. The first stream is still open meanwhile.
  resumed.send(get("/mcp", "Accept: text/event-stream\r\nLast-Event-ID: 1\r\n" + in_session));
  const std::string replayed = resumed.read_until_text("id: 2\n", std::chrono::seconds(5));
  EXPECT_NE(replayed.find("id: 2\n"), std::string::npos) << replayed;
  EXPECT_EQ(replayed.find("id: 1\n"), std::string::npos) << replayed;

  // Ending the session closes its streams and forgets it.
  const Reply ended =
      requests.exchange("DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n" + in_session + "\r\n");
  EXPECT_EQ(ended.status, 200u);
  // The zero-length chunk is the regular end of a chunked answer, so the stream is finished
  // properly and not merely cut off.
  EXPECT_NE(stream.read_until_text("0\r\n\r\n", std::chrono::seconds(5)).find("0\r\n\r\n"),
            std::string::npos);
  EXPECT_TRUE(stream.closed_by_server());
  // The same ping succeeded without a session above; with the id of the ended session it is
  // refused.
  EXPECT_EQ(call(R"({"id":5,"method":"ping"})").status, 404u);
}

}  // namespace
}  // namespace velto
