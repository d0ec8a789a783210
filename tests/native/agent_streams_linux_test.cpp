// Event streams under pressure: a client that stops reading is closed instead of growing the
// server and can resume, a session's events reach its stream that reads, and streams are
// counted apart from the connections that send requests. (Linux: the stuck clients rely on the
// kernel's receive buffers being as small as they ask.)
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "http_client.hpp"
#include "mcp/server.hpp"
#include "running_server.hpp"
#include "stream_client.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::event_ids;
using testing::get;
using testing::post;
using testing::RunningServer;
using testing::StreamClient;
using Json = nlohmann::json;

// Cards enough that one change of them all is a burst of events far larger than the backlog
// limits the tests set.
constexpr int kCards = 200;
// Rounds of changes that together overflow what the kernel holds for a stuck client.
constexpr int kRounds = 16;
// What a stuck client's kernel takes in before the server's writes must wait.
constexpr int kStuckReceiveBuffer = 4096;

// The board after `round` changes of every card; the last change also adds a category, whose
// event marks the end of what the test sends.
std::string board(int round, bool last = false) {
  Json projects = Json::array();
  for (int card = 0; card < kCards; ++card) {
    projects.push_back(
        {{"id", "p" + std::to_string(card)},
         {"title", "Card " + std::to_string(card) + " round " + std::to_string(round)},
         {"path", "/work/" + std::to_string(card)}});
  }
  Json document{{"projects", projects}};
  if (last) document["categories"] = Json::array({{{"id", "c1"}, {"name", "End"}}});
  return document.dump();
}

constexpr std::string_view kEndMark = "velto://categories";

// As editors save: the new text renamed over the file, so the watch never reads half of it.
void replace_board(const RunningServer& server, int round, bool last = false) {
  const std::filesystem::path staged = server.agent.file().string() + ".next";
  testing::write_bytes(staged, board(round, last));
  std::filesystem::rename(staged, server.agent.file());
}

std::string header(const testing::Reply& reply, std::string_view name) {
  for (const auto& [field, value] : reply.headers) {
    if (boost::beast::iequals(field, boost::beast::string_view(name.data(), name.size()))) {
      return value;
    }
  }
  return {};
}

// A session that follows every card and the categories, its id.
std::string follow_every_card(Client& requests) {
  const testing::Reply initialized =
      requests.exchange(post("/mcp", R"({"id":1,"method":"initialize"})"));
  const std::string id = header(initialized, "Mcp-Session-Id");
  EXPECT_FALSE(id.empty());
  for (int card = 0; card < kCards; ++card) {
    const std::string subscribe =
        R"({"id":2,"method":"resources/subscribe","params":{"uri":"velto://projects/p)" +
        std::to_string(card) + R"("}})";
    EXPECT_EQ(requests.exchange(post("/mcp", subscribe, "Mcp-Session-Id: " + id + "\r\n")).status,
              200u);
  }
  const std::string categories = R"({"id":3,"method":"resources/subscribe","params":{"uri":")" +
                                 std::string(kEndMark) + R"("}})";
  EXPECT_EQ(requests.exchange(post("/mcp", categories, "Mcp-Session-Id: " + id + "\r\n")).status,
            200u);
  return id;
}

std::string stream_request(const std::string& session, std::string_view more = "") {
  return get("/mcp", "Accept: text/event-stream\r\nMcp-Session-Id: " + session + "\r\n" +
                         std::string(more));
}

// The changes come apart enough for the watch to tell most of them apart (it may join some).
void change_every_card(const RunningServer& server, int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    replace_board(server, round);
    std::this_thread::sleep_for(60ms);
  }
}

bool has_end_mark(const std::string& text, bool) {
  return text.find(kEndMark) != std::string::npos;
}

// Whether each id follows the one before.
bool without_gap(const std::vector<std::uint64_t>& ids) {
  return std::adjacent_find(ids.begin(), ids.end(), [](std::uint64_t a, std::uint64_t b) {
           return b != a + 1;
         }) == ids.end();
}

bool answers_health(std::uint16_t port) {
  Client client(port);
  return client.exchange(get("/health")).status == 200;
}

struct StuckCase {
  const char* label;
  std::size_t backlog_bytes;
  std::chrono::milliseconds stall_limit;
};

// However the stuck client is found out (by what it left unwritten, or by a write it has not
// taken for long), its stream is closed, the server serves all along, and the client resumes
// from the last event it read.
TEST(AgentStreams, AClientThatStopsReadingIsClosedAndMayResume) {
  const StuckCase cases[] = {
      {"behind by more than its backlog", 1024, 60s},
      {"a write not taken for long", 64 * 1024 * 1024, 300ms},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.label);
    mcp::ServerLimits limits;
    limits.events.backlog_bytes = c.backlog_bytes;
    limits.stream_stall_limit = c.stall_limit;
    // The board is there before the server looks: no event comes before the stream.
    RunningServer server(limits, board(0));
    Client requests(server.port());
    const std::string session = follow_every_card(requests);
    StreamClient stuck(server.port(), stream_request(session), kStuckReceiveBuffer);

    change_every_card(server, kRounds);
    EXPECT_TRUE(answers_health(server.port()));
    EXPECT_EQ(requests.exchange(post("/mcp", R"({"id":3,"method":"ping"})")).status, 200u);

    stuck.start_reading();
    ASSERT_TRUE(stuck.wait_for_end(10s)) << "the server closes the stuck stream";
    const std::vector<std::uint64_t> read = event_ids(stuck.text());
    ASSERT_FALSE(read.empty());
    // Its events went nowhere else: the session had no other stream.
    StreamClient resumed(
        server.port(),
        stream_request(session, "Last-Event-ID: " + std::to_string(read.back()) + "\r\n"));
    resumed.start_reading();
    replace_board(server, kRounds + 1, true);
    ASSERT_TRUE(resumed.wait_until(has_end_mark, 10s));
    const std::vector<std::uint64_t> replayed = event_ids(resumed.text());
    EXPECT_GT(replayed.front(), read.back());
    EXPECT_TRUE(without_gap(replayed))
        << "the replay is the newest events without a gap, then the new ones";
  }
}

// The newest stream is stuck; the events it could not write, and those after, reach the older
// one that reads: together the two carry every event.
TEST(AgentStreams, ASessionsEventsReachItsStreamThatReads) {
  // The backlog limit as shipped: well above the bursts the stream that reads may get one after
  // another before the server sees its writes done, so that only the stuck stream is behind.
  mcp::ServerLimits limits;
  limits.stream_stall_limit = 500ms;
  RunningServer server(limits, board(0));
  Client requests(server.port());
  const std::string session = follow_every_card(requests);
  StreamClient reading(server.port(), stream_request(session));
  reading.start_reading();
  ASSERT_TRUE(reading.wait_until(
      [](const std::string& text, bool) { return text.find("\r\n\r\n") != std::string::npos; },
      5s));
  StreamClient stuck(server.port(), stream_request(session), kStuckReceiveBuffer);
  std::this_thread::sleep_for(100ms);

  change_every_card(server, kRounds);
  stuck.start_reading();
  ASSERT_TRUE(stuck.wait_for_end(10s)) << "the server closes the stuck stream";
  replace_board(server, kRounds + 1, true);
  ASSERT_TRUE(reading.wait_until(has_end_mark, 10s));

  const std::vector<std::uint64_t> by_stuck = event_ids(stuck.text());
  const std::vector<std::uint64_t> by_reading = event_ids(reading.text());
  EXPECT_FALSE(by_stuck.empty()) << "the newest stream was sent to first";
  std::set<std::uint64_t> seen(by_stuck.begin(), by_stuck.end());
  seen.insert(by_reading.begin(), by_reading.end());
  EXPECT_EQ(*seen.begin(), 1u);
  EXPECT_EQ(*seen.rbegin(), seen.size())
      << "no event went missing: " << by_stuck.size() << " read on the stuck stream, "
      << by_reading.size() << " on the other, the last " << *seen.rbegin();
  EXPECT_EQ(by_reading.back(), *seen.rbegin()) << "the end mark came last";
}

// Open streams take no place of the connections that send requests: with every stream the
// server allows open, requests are answered at once, and a further stream is refused with a
// JSON-RPC error until one closes.
TEST(AgentStreams, StreamsAreLimitedApartFromRequests) {
  mcp::ServerLimits limits;
  limits.max_connections = 2;
  limits.max_streams = 3;
  limits.max_streams_per_session = 2;
  RunningServer server(limits);
  Client requests(server.port());
  const auto start_session = [&] {
    return header(requests.exchange(post("/mcp", R"({"id":1,"method":"initialize"})")),
                  "Mcp-Session-Id");
  };
  const std::string first = start_session();
  const std::string second = start_session();
  const auto opened = [&](Client& client, const std::string& session) {
    client.send(stream_request(session));
    return client.read_until_text("\r\n\r\n", 5s).starts_with("HTTP/1.1 200 OK\r\n");
  };

  std::optional<Client> first_a(std::in_place, server.port());
  Client first_b(server.port());
  Client second_a(server.port());
  ASSERT_TRUE(opened(*first_a, first));
  ASSERT_TRUE(opened(first_b, first));
  ASSERT_TRUE(opened(second_a, second));

  struct RefusedCase {
    const char* label;
    const std::string& session;
    unsigned status;
    std::string body;
  };
  const RefusedCase refused[] = {
      {"a session's third", first, 409,
       R"({"error":{"code":-32000,"message":"Conflict: this session has 2 event streams open )"
       R"(already; close one before opening another"},"id":null,"jsonrpc":"2.0"})"},
      {"one beyond all", second, 503,
       R"({"error":{"code":-32000,"message":"Too many event streams are open (3); try again )"
       R"(once one has closed"},"id":null,"jsonrpc":"2.0"})"},
  };
  for (const RefusedCase& c : refused) {
    Client client(server.port());
    const testing::Reply reply = client.exchange(stream_request(c.session));
    EXPECT_EQ(reply.status, c.status) << c.label;
    EXPECT_EQ(reply.body, c.body) << c.label;
  }

  EXPECT_TRUE(answers_health(server.port()));
  const testing::Reply listed = requests.exchange(
      post("/mcp", R"({"id":4,"method":"tools/call","params":{"name":"list_projects"}})",
           "Mcp-Session-Id: " + first + "\r\n"));
  EXPECT_EQ(listed.status, 200u);
  EXPECT_NE(listed.body.find(R"("isError":false)"), std::string::npos) << listed.body;

  // A stream its client closes makes room for another.
  first_a.reset();
  bool reopened = false;
  for (int attempt = 0; attempt < 50 && !reopened; ++attempt) {
    Client again(server.port());
    reopened = opened(again, second);
    if (!reopened) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(reopened);
}

}  // namespace
}  // namespace velto
