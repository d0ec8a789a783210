// The agent server under a bounded soak: many clients at once, each mixing valid calls with
// hostile requests, against `velto --headless` in a process of its own so that its resident
// memory is its own. Run longer with VELTO_SOAK_SECONDS=N.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "headless_velto.hpp"
#include "http_client.hpp"
#include "json/value.hpp"
#include "mcp/server.hpp"
#include "test_support.hpp"
#include "timed_connection.hpp"

namespace velto {
namespace {

namespace beast = boost::beast;
using nlohmann::json;
using testing::TimedAnswer;
using testing::TimedConnection;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kClients = 16;
constexpr int kDefaultSoakSeconds = 20;
// Generous on purpose: speed is for the benchmarks; this only tells a hung server from a busy one.
constexpr milliseconds kAnswerDeadline{5000};
constexpr milliseconds kProbeInterval{200};
constexpr milliseconds kSlowSenderPause{2};
// The shipped server closes a connection that dawdles this long over a request.
const milliseconds kServerIdleTimeout = mcp::ServerLimits{}.idle_timeout;
const milliseconds kStallDeadline = kServerIdleTimeout + kAnswerDeadline;
// Projects each client keeps at a time; the document stays small, so its size is no memory trend.
constexpr std::size_t kLiveProjectsPerClient = 3;
// One valid session in this many creates, changes and deletes; the others only read.
constexpr int kSessionsPerChange = 4;
// Resident memory may end this far above its level after the warm-up: well above where a sound
// server drifts (the soak prints what it saw), and below what a leak of 100 bytes a request, or
// of what each closed connection held, adds over a default run.
constexpr long kResidentAllowanceKib = 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine: resident memory grows by design.
constexpr bool kResidentMemoryIsMeaningful = false;
#else
constexpr bool kResidentMemoryIsMeaningful = true;
#endif

std::chrono::seconds soak_duration() {
  if (const char* text = std::getenv("VELTO_SOAK_SECONDS")) {
    return std::chrono::seconds(std::max(1, std::atoi(text)));
  }
  return std::chrono::seconds(kDefaultSoakSeconds);
}

// Faults seen by any thread; the first few are kept word for word.
class Findings {
 public:
  void add(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (texts_.size() < 30) texts_.push_back(text);
    ++count_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::string text() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& text : texts_)
      all += "  " + text + "\n";
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  std::size_t count_ = 0;
};

std::string describe(const TimedAnswer& answer) {
  if (answer.error) return "no answer (" + answer.error.message() + ")";
  return std::to_string(answer.status) + " " + answer.body.substr(0, 300);
}

std::string rpc_body(const json& id, std::string_view method, const json& params) {
  json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) request["params"] = params;
  return request.dump();
}

std::string rpc_post(const json& id, std::string_view method, const json& params) {
  return testing::post("/mcp", rpc_body(id, method, params));
}

std::string tool_body(const json& id, std::string_view name, const json& arguments) {
  return rpc_body(id, "tools/call", {{"name", name}, {"arguments", arguments}});
}

std::string tool_post(const json& id, std::string_view name, const json& arguments) {
  return testing::post("/mcp", tool_body(id, name, arguments));
}

// Answers taken from the server before the load begins: under load it must give the same.
struct Reference {
  std::uint16_t port = 0;
  std::string health_body;
  json initialize_result;
  // tools/list with the id "next", as request and answer text.
  std::string tools_request;
  std::string tools_body;
  // What create_project answers beside the project itself.
  json create_extras;
};

// A project as list_projects shows it: the detail without its description.
json summary_of(json detail) {
  detail.erase("description");
  return detail;
}

// What the server must do with a hostile request once it is sent.
enum class Ending {
  kServerCloses,          // at once (after its answer, if any)
  kServerClosesWhenIdle,  // after its idle timeout: the client went quiet
  kServesTheNext,         // the valid request sent right behind it is answered as usual
  kClientCloses,          // abandoned: nothing to check but that everyone else is served
  kClientResets,
};

enum class Sending { kAtOnce, kByteByByte, kThenStopsSending };

struct ExpectedAnswer {
  unsigned status;
  std::string body;
};

struct HostileCase {
  const char* label;
  std::string request;
  Sending sending;
  std::optional<ExpectedAnswer> answer;
  Ending ending;
};

std::string parse_error(std::string_view text) {
  return R"({"error":{"code":-32700,"message":")" + velto::json::parse_value(text).error() +
         R"("},"id":null,"jsonrpc":"2.0"})";
}

std::string rpc_parse_error(std::string_view message) {
  return R"({"error":{"code":-32700,"message":")" + std::string(message) +
         R"("},"id":null,"jsonrpc":"2.0"})";
}

std::vector<HostileCase> hostile_cases(const Reference& reference) {
  const std::string forbidden =
      R"({"error":{"code":-32000,"message":"Forbidden origin"},"jsonrpc":"2.0"})";
  const std::string not_found = R"({"error":"Not found"})";
  const std::string post_head =
      "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n";
  const std::string field_line = "X-Padding: " + std::string(189, 'p') + "\r\n";
  std::string many_fields;
  for (int i = 0; i < 100; ++i)
    many_fields += field_line;
  return {
      {"half a request line, then silence", "POST /mcp HTTP/1.1\r\nHost: loc", Sending::kAtOnce,
       std::nullopt, Ending::kServerClosesWhenIdle},
      {"part of the body, then silence", post_head + "Content-Length: 50\r\n\r\n{\"id\":1,",
       Sending::kAtOnce, std::nullopt, Ending::kServerClosesWhenIdle},
      {"malformed request line", "GARBAGE\r\n\r\n", Sending::kAtOnce, std::nullopt,
       Ending::kServerCloses},
      {"unknown HTTP version", "GET /health HTTP/9.9\r\nHost: localhost\r\n\r\n", Sending::kAtOnce,
       std::nullopt, Ending::kServerCloses},
      {"control byte in the target",
       std::string("GET /hea\0lth HTTP/1.1\r\nHost: localhost\r\n\r\n", 43), Sending::kAtOnce,
       std::nullopt, Ending::kServerCloses},
      {"negative length", post_head + "Content-Length: -5\r\n\r\n{}", Sending::kAtOnce,
       std::nullopt, Ending::kServerCloses},
      {"length beyond 64 bits", post_head + "Content-Length: 99999999999999999999999\r\n\r\n{}",
       Sending::kAtOnce, std::nullopt, Ending::kServerCloses},
      {"two different lengths", post_head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       Sending::kAtOnce, std::nullopt, Ending::kServerCloses},
      {"length over the body limit", post_head + "Content-Length: 100000000000\r\n\r\n{}",
       Sending::kAtOnce, ExpectedAnswer{400, rpc_parse_error("body limit exceeded")},
       Ending::kServerCloses},
      {"length shorter than the body",
       post_head + "Content-Length: 5\r\n\r\n{\"id\":1,\"method\":\"tools/list\"}",
       Sending::kAtOnce, ExpectedAnswer{400, parse_error("{\"id\"")}, Ending::kServerCloses},
      {"body shorter than its length, then no more",
       post_head + "Content-Length: 50\r\n\r\n{\"id\":1,", Sending::kThenStopsSending,
       ExpectedAnswer{400, rpc_parse_error("partial message")}, Ending::kServerCloses},
      {"bad chunk size", post_head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", Sending::kAtOnce,
       ExpectedAnswer{400, rpc_parse_error("bad chunk")}, Ending::kServerCloses},
      {"one header field of 16 KiB",
       "GET /health HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + std::string(16 * 1024, 'p') +
           "\r\n\r\n",
       Sending::kAtOnce, std::nullopt, Ending::kServerCloses},
      {"20 KB of header fields",
       "GET /health HTTP/1.1\r\nHost: localhost\r\n" + many_fields + "\r\n", Sending::kAtOnce,
       std::nullopt, Ending::kServerCloses},
      {"foreign origin on a change",
       testing::post("/mcp", tool_body(1, "create_project", {{"path", "/soak/forbidden"}}),
                     "Origin: https://evil.example\r\n"),
       Sending::kAtOnce, ExpectedAnswer{403, forbidden}, Ending::kServerCloses},
      {"a change as plain text, as a web page sends it without a preflight",
       "POST /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:8080\r\n"
       "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}",
       Sending::kAtOnce,
       ExpectedAnswer{415, R"({"error":{"code":-32000,"message":"Unsupported Media Type: )"
                           R"(Content-Type must be application/json"},"id":null,"jsonrpc":"2.0"})"},
       Ending::kServerCloses},
      {"a batch", testing::post("/mcp", "[" + tool_body(1, "list_projects", json::object()) + "]"),
       Sending::kAtOnce,
       ExpectedAnswer{400, R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,)"
                           R"("jsonrpc":"2.0"})"},
       Ending::kServesTheNext},
      {"not JSON", testing::post("/mcp", "{"), Sending::kAtOnce,
       ExpectedAnswer{400, parse_error("{")}, Ending::kServesTheNext},
      {"not UTF-8", testing::post("/mcp", "{\"id\":1,\"method\":\"\xff\"}"), Sending::kAtOnce,
       ExpectedAnswer{400, rpc_parse_error("stream did not contain valid UTF-8")},
       Ending::kServesTheNext},
      {"foreign origin", testing::get("/health", "Origin: https://evil.example\r\n"),
       Sending::kAtOnce, ExpectedAnswer{403, forbidden}, Ending::kServesTheNext},
      {"unknown path", testing::get("/nowhere"), Sending::kAtOnce, ExpectedAnswer{404, not_found},
       Ending::kServesTheNext},
      {"unknown method", "PUT /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n",
       Sending::kAtOnce, ExpectedAnswer{404, not_found}, Ending::kServesTheNext},
      {"a request a byte at a time", reference.tools_request, Sending::kByteByByte,
       ExpectedAnswer{200, reference.tools_body}, Ending::kServesTheNext},
      {"connect and leave", "", Sending::kAtOnce, std::nullopt, Ending::kClientCloses},
      {"half a request, then gone", post_head + "Content-Length: 40\r\n\r\n{\"id\"",
       Sending::kAtOnce, std::nullopt, Ending::kClientCloses},
      {"gone before the answer", tool_post(1, "list_projects", json::object()), Sending::kAtOnce,
       std::nullopt, Ending::kClientCloses},
      {"reset in the middle of the headers", post_head + "Content-Le", Sending::kAtOnce,
       std::nullopt, Ending::kClientResets},
  };
}

// One of the soak's clients: runs valid sessions on projects of its own, each followed by one
// of the hostile cases, until the end of the soak.
class SoakClient {
 public:
  SoakClient(int index, const Reference& reference, const std::vector<HostileCase>& hostile,
             Findings& findings)
      : index_(index),
        prefix_("/soak/client-" + std::to_string(index) + "/"),
        reference_(reference),
        hostile_(hostile),
        findings_(findings),
        // The clients start spread over the whole list, so that a slow run (the sanitizers on
        // a busy machine) still sends every case.
        next_case_(static_cast<std::size_t>(index) * hostile.size() /
                   static_cast<std::size_t>(kClients) % hostile.size()) {}

  void run(Clock::time_point end, const std::atomic<bool>& stop) {
    while (Clock::now() < end && !stop) {
      guarded("valid session", [&] { valid_session(); });
      const HostileCase& next = hostile_[next_case_];
      next_case_ = (next_case_ + 1) % hostile_.size();
      if (next.ending == Ending::kServerClosesWhenIdle && Clock::now() + kStallDeadline > end) {
        continue;
      }
      guarded(next.label, [&] { send_hostile(next); });
      ++counts_[next.label];
    }
    guarded("clean-up", [&] { delete_live_projects(); });
  }

  const std::map<std::string, int>& counts() const { return counts_; }
  int valid_requests() const { return valid_requests_; }

 private:
  // A step ends at its first fault: the checks throw, as does json::at on an answer of the
  // wrong shape, so that one broken connection is one finding.
  template <class Step>
  void guarded(const char* label, Step step) {
    try {
      step();
    } catch (const std::exception& error) {
      fault(label, error.what());
    }
  }

  void fault(std::string_view step, const std::string& text) {
    findings_.add("client " + std::to_string(index_) + ", " + std::string(step) + ": " + text);
  }

  static void check(bool holds, std::string_view step, const std::string& text) {
    if (!holds) throw std::runtime_error(std::string(step) + ": " + text);
  }

  // Alternately numbers and texts, as clients send either.
  json next_id() {
    ++sequence_;
    if (sequence_ % 3 == 0) return "c" + std::to_string(index_) + "-" + std::to_string(sequence_);
    return index_ * 1'000'000 + sequence_;
  }

  // The result of one JSON-RPC call after checking its envelope.
  json call(TimedConnection& connection, std::string_view method, const json& params) {
    const json id = next_id();
    const beast::error_code sent = connection.send(rpc_post(id, method, params));
    const TimedAnswer answer = sent ? TimedAnswer{sent, 0, {}, {}} : connection.receive();
    ++valid_requests_;
    check(!answer.error && answer.status == 200 && answer.content_type == "application/json",
          method, describe(answer));
    const json body = json::parse(answer.body, nullptr, false);
    check(body.is_object() && body.size() == 3 && body.value("jsonrpc", "") == "2.0" &&
              body.value("id", json()) == id && body.contains("result"),
          method, "answer to id " + id.dump() + ": " + answer.body.substr(0, 300));
    return body.at("result");
  }

  // A tool's structured answer after checking that its text says the same.
  json call_tool(TimedConnection& connection, std::string_view name, const json& arguments) {
    const json result = call(connection, "tools/call", {{"name", name}, {"arguments", arguments}});
    const json& content = result.at("content");
    check(result.at("isError") == false && content.size() == 1 &&
              content.at(0).at("type") == "text" &&
              json::parse(content.at(0).at("text").get<std::string>(), nullptr, false) ==
                  result.at("structuredContent"),
          name, result.dump().substr(0, 300));
    return result.at("structuredContent");
  }

  void expect_tool(TimedConnection& connection, std::string_view name, const json& arguments,
                   const json& expected) {
    const json answer = call_tool(connection, name, arguments);
    check(answer == expected, name,
          "answered " + answer.dump() + "\n    expected " + expected.dump());
  }

  void expect_failure(TimedConnection& connection, std::string_view name, const json& arguments,
                      const std::string& text) {
    const json expected = {{"content", {{{"text", text}, {"type", "text"}}}}, {"isError", true}};
    const json result = call(connection, "tools/call", {{"name", name}, {"arguments", arguments}});
    check(result == expected, name, "answered " + result.dump());
  }

  // This client's projects appear in the list as it left them, in the order it made them.
  void expect_own_projects_listed(TimedConnection& connection) {
    const json listed = call_tool(connection, "list_projects", json::object());
    json own = json::array();
    for (const json& project : listed.at("projects")) {
      if (project.at("path").get<std::string>().starts_with(prefix_)) own.push_back(project);
    }
    json expected = json::array();
    for (const json& detail : live_)
      expected.push_back(summary_of(detail));
    check(own == expected, "list_projects",
          "listed " + own.dump() + "\n    expected " + expected.dump());
  }

  void valid_session() {
    TimedConnection connection(reference_.port, kAnswerDeadline);
    const json initialized = call(connection, "initialize", json::object());
    check(initialized == reference_.initialize_result, "initialize", initialized.dump());
    const json tools = call(connection, "tools/list", nullptr);
    check(tools == json::parse(reference_.tools_body).at("result"), "tools/list",
          tools.dump().substr(0, 300));
    // Changes wait for the disk; reads keep the request count, and so the memory check, high.
    if (sessions_++ % kSessionsPerChange == 0) {
      change_projects(connection);
    } else {
      read_projects(connection);
    }
  }

  void read_projects(TimedConnection& connection) {
    for (const json& project : live_)
      expect_tool(connection, "get_project", {{"projectId", project.at("id")}}, project);
    expect_own_projects_listed(connection);
  }

  void change_projects(TimedConnection& connection) {
    const std::string number = std::to_string(++created_);
    const std::string path = prefix_ + "project-" + number;
    const std::string title = "Client " + std::to_string(index_) + " project " + number;
    const json commands = json::array({{{"command", "make " + number}, {"name", "Build"}}});
    const json created = call_tool(connection, "create_project",
                                   {{"path", path},
                                    {"title", title},
                                    {"description", "made under load"},
                                    {"commands", commands}});
    json extras = created;
    extras.erase("project");
    const json& id = created.at("project").at("id");
    json project = {{"category", {{"id", nullptr}, {"name", "未分类"}}},
                    {"commands", commands},
                    {"description", "made under load"},
                    {"editor", nullptr},
                    {"id", id},
                    {"name", title},
                    {"path", path}};
    check(extras == reference_.create_extras && created.at("project") == project &&
              id.get<std::string>().starts_with("mcp-"),
          "create_project", created.dump());
    live_.push_back(project);
    expect_tool(connection, "get_project", {{"projectId", id}}, project);

    project["name"] = title + " (renamed)";
    project["description"] = "changed under load";
    live_.back() = project;
    expect_tool(
        connection, "update_project",
        {{"projectId", id}, {"title", project["name"]}, {"description", project["description"]}},
        {{"project", project}});
    expect_own_projects_listed(connection);

    if (live_.size() > kLiveProjectsPerClient) {
      delete_oldest(connection);
      expect_own_projects_listed(connection);
    }
  }

  void delete_oldest(TimedConnection& connection) {
    const json oldest = live_.front();
    live_.erase(live_.begin());
    expect_tool(
        connection, "delete_project", {{"projectId", oldest.at("id")}},
        {{"deletedProject",
          {{"id", oldest.at("id")}, {"name", oldest.at("name")}, {"path", oldest.at("path")}}}});
    expect_failure(connection, "get_project", {{"projectId", oldest.at("id")}},
                   "Project not found");
  }

  void delete_live_projects() {
    TimedConnection connection(reference_.port, kAnswerDeadline);
    while (!live_.empty())
      delete_oldest(connection);
  }

  void send_hostile(const HostileCase& c) {
    const milliseconds wait =
        c.ending == Ending::kServerClosesWhenIdle ? kStallDeadline : kAnswerDeadline;
    TimedConnection connection(reference_.port, wait);
    // The valid request behind it goes in the same write, where it is most easily mistaken for
    // part of the hostile one.
    const std::string behind = c.ending == Ending::kServesTheNext ? reference_.tools_request : "";
    beast::error_code sent;
    if (c.sending == Sending::kByteByByte) {
      sent = connection.send_slowly(c.request, kSlowSenderPause);
      if (!sent) sent = connection.send(behind);
    } else {
      sent = connection.send(c.request + behind);
    }
    if (c.ending == Ending::kClientCloses) return;
    if (c.ending == Ending::kClientResets) return connection.reset();
    // A server that refuses a request may close before all of it is sent; that is its answer.
    if (sent && c.ending != Ending::kServerCloses) return fault(c.label, sent.message());
    if (c.sending == Sending::kThenStopsSending) connection.stop_sending();

    if (c.answer) {
      const TimedAnswer answer = connection.receive();
      if (answer.error || answer.status != c.answer->status || answer.body != c.answer->body ||
          answer.content_type != "application/json") {
        return fault(c.label, describe(answer));
      }
    }
    if (c.ending == Ending::kServesTheNext) {
      const TimedAnswer answer = connection.receive();
      if (answer.error || answer.status != 200 || answer.body != reference_.tools_body) {
        fault(c.label, "the request behind it got " + describe(answer));
      }
      return;
    }
    if (const std::string ending = connection.await_close(wait); ending != "closed") {
      fault(c.label, ending);
    }
  }

  const int index_;
  const std::string prefix_;
  const Reference& reference_;
  const std::vector<HostileCase>& hostile_;
  Findings& findings_;
  std::size_t next_case_;
  int sequence_ = 0;
  int sessions_ = 0;
  int created_ = 0;
  int valid_requests_ = 0;
  std::vector<json> live_;  // this client's projects as get_project must show them
  std::map<std::string, int> counts_;
};

// Asks for /health and tools/list on a fresh connection at regular intervals.
class Probe {
 public:
  Probe(const Reference& reference, Findings& findings)
      : reference_(reference), findings_(findings) {}

  void run(const std::atomic<bool>& done) {
    while (!done) {
      const auto next = Clock::now() + kProbeInterval;
      TimedConnection connection(reference_.port, kAnswerDeadline);
      if (ask(connection, testing::get("/health"), reference_.health_body, health_ms, "/health")) {
        ask(connection, reference_.tools_request, reference_.tools_body, tools_ms, "tools/list");
      }
      std::this_thread::sleep_until(next);
    }
  }

  static std::string figures(std::vector<double> ms) {
    if (ms.empty()) return "none";
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double fraction) {
      return ms[static_cast<std::size_t>(fraction * static_cast<double>(ms.size() - 1))];
    };
    char text[160];
    std::snprintf(text, sizeof text, "%zu answers, p50 %.1f ms, p99 %.1f ms, max %.1f ms",
                  ms.size(), at(0.5), at(0.99), ms.back());
    return text;
  }

  // Milliseconds from sending each question to its whole answer.
  std::vector<double> health_ms;
  std::vector<double> tools_ms;

 private:
  // False when the answer was wrong or missing: the connection is then of no further use.
  bool ask(TimedConnection& connection, const std::string& request, const std::string& expected,
           std::vector<double>& latencies, const char* label) {
    const auto start = Clock::now();
    const beast::error_code sent = connection.send(request);
    const TimedAnswer answer = sent ? TimedAnswer{sent, 0, {}, {}} : connection.receive();
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (answer.error || answer.status != 200 || answer.body != expected) {
      findings_.add(std::string("probe ") + label + ": " + describe(answer));
      return false;
    }
    return true;
  }

  const Reference& reference_;
  Findings& findings_;
};

// Answers the server gives when nothing else is going on; also checks that it is up.
Reference take_reference(std::uint16_t port) {
  Reference reference;
  reference.port = port;
  testing::Client client(port);
  const testing::Reply health = client.exchange(testing::get("/health"));
  EXPECT_EQ(health.status, 200u);
  reference.health_body = health.body;
  reference.initialize_result =
      json::parse(client.exchange(rpc_post(0, "initialize", json::object())).body).at("result");
  reference.tools_request = rpc_post("next", "tools/list", nullptr);
  reference.tools_body = client.exchange(reference.tools_request).body;
  EXPECT_EQ(json::parse(reference.tools_body).at("result").at("tools").size(), 15u);
  json created =
      json::parse(
          client.exchange(tool_post(1, "create_project", {{"path", "/soak/reference"}})).body)
          .at("result")
          .at("structuredContent");
  const json id = created.at("project").at("id");
  created.erase("project");
  reference.create_extras = created;
  EXPECT_EQ(client.exchange(tool_post(2, "delete_project", {{"projectId", id}})).status, 200u);
  return reference;
}

std::string resident_samples_text(const std::vector<long>& samples) {
  std::string text;
  for (const long kib : samples)
    text += std::to_string(kib) + " ";
  return text + "KiB";
}

TEST(AgentSoak, ManyClientsValidAndHostileKeepEveryAnswerRightAndMemoryFlat) {
  testing::TemporaryFolder config_home;
  testing::HeadlessVelto velto(config_home.path());
  const std::string url = velto.first_line();
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:") && url.ends_with("/mcp")) << url;
  const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(17, url.size() - 21)));

  const Reference reference = take_reference(port);
  const std::vector<HostileCase> hostile = hostile_cases(reference);
  Findings findings;
  std::atomic<bool> stop{false};
  std::atomic<bool> clients_done{false};
  const auto duration = soak_duration();
  const auto begin = Clock::now();
  const auto end = begin + duration;

  std::vector<std::unique_ptr<SoakClient>> clients;
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<SoakClient>(i, reference, hostile, findings));
    threads.emplace_back([&, client = clients.back().get()] { client->run(end, stop); });
  }
  Probe probe(reference, findings);
  std::thread probing([&] { probe.run(clients_done); });

  // Resident memory once a second; the level after the warm-up is the one to hold.
  const auto warm_up = std::min<Clock::duration>(std::chrono::seconds(3), duration / 4);
  std::vector<long> samples;
  std::optional<long> after_warm_up;
  for (auto next = begin + std::chrono::seconds(1); Clock::now() < end;
       next += std::chrono::seconds(1)) {
    std::this_thread::sleep_until(std::min(next, end));
    if (!velto.running()) {
      findings.add("the server process ended during the soak");
      stop = true;
      break;
    }
    if (const auto kib = velto.resident_kib()) {
      samples.push_back(*kib);
      if (!after_warm_up && Clock::now() - begin >= warm_up) after_warm_up = *kib;
    }
  }
  for (std::thread& thread : threads)
    thread.join();
  clients_done = true;
  probing.join();
  const auto soaked = std::chrono::duration<double>(Clock::now() - begin).count();
  // Connections the server is still closing hold buffers for up to a second more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::optional<long> at_end = velto.resident_kib();

  std::map<std::string, int> counts;
  int valid_requests = 0;
  for (const auto& client : clients) {
    valid_requests += client->valid_requests();
    for (const auto& [label, count] : client->counts())
      counts[label] += count;
  }
  std::cout << "soak: " << kClients << " clients for " << soaked << " s, " << valid_requests
            << " valid requests checked\n";
  for (const auto& [label, count] : counts)
    std::cout << "  hostile \"" << label << "\": " << count << "\n";
  std::cout << "  probe /health:    " << Probe::figures(probe.health_ms) << "\n"
            << "  probe tools/list: " << Probe::figures(probe.tools_ms) << "\n"
            << "  resident memory each second: " << resident_samples_text(samples)
            << "; after warm-up " << after_warm_up.value_or(0) << " KiB, at the end "
            << at_end.value_or(0) << " KiB\n";

  EXPECT_EQ(findings.count(), 0u) << findings.text();
  for (const HostileCase& c : hostile) {
    if (c.ending != Ending::kServerClosesWhenIdle || duration > kStallDeadline) {
      EXPECT_GT(counts[c.label], 0) << "never sent: " << c.label;
    }
  }
  EXPECT_GT(probe.health_ms.size(), 0u);

  // Every client deleted what it made, and nothing refused made anything.
  testing::Client client(port);
  EXPECT_EQ(json::parse(client.exchange(tool_post(1, "list_projects", json::object())).body)
                .at("result")
                .at("structuredContent"),
            json::parse(R"({"projects":[]})"));

  if (kResidentMemoryIsMeaningful) {
    ASSERT_TRUE(after_warm_up && at_end) << "no resident memory samples";
    EXPECT_LE(*at_end, *after_warm_up + kResidentAllowanceKib) << resident_samples_text(samples);
  }
  // Under the sanitizers a leak makes the exit status non-zero.
  EXPECT_EQ(velto.stop_with(SIGTERM), 0);
}

}  // namespace
}  // namespace velto
