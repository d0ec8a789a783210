/*
 * Drives the resource side of the MCP host: listing, reading, subscribing, comparing two states
 * and watching the configuration file. The request tests go through answer_rpc, with a
 * ResourceInterest passed along where a request is to leave something behind, as listing and
 * subscribing do. That interest then decides which notifications a ResourceChange turns into. The
 * watch tests start a ResourceWatch whose callback appends to a vector under a mutex, and wait on
 * a condition variable for the change they expect.
 */
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "config/store.hpp"
#include "mcp/resource_watch.hpp"
#include "mcp/resources.hpp"
#include "mcp/rpc.hpp"

namespace velto {
namespace {

using Json = nlohmann::json;
using testing::AgentFolder;
using testing::parse;

// A card whose id needs escaping in its URI, and one in a category.
constexpr std::string_view kDocument = R"({
  "projects": [
    {"id": "a b/ü", "title": "Odd", "path": "/work/odd"},
    {"id": "p2", "title": "Site", "path": "/work/site", "categoryId": "c1"}
  ],
  "categories": [{"id": "c1", "name": "Work"}]
})";

// The interest stands for the session a request comes from. Left null, the request is answered
// without one, which makes resources/subscribe fail with -32600.
Json answer(AgentFolder& agent, const Json& request, mcp::ResourceInterest* interest = nullptr) {
  return parse(mcp::answer_rpc(agent.host, request, interest));
}

Json request(std::string_view method, const Json& params) {
  return Json{{"id", 1}, {"method", method}, {"params", params}};
}

TEST(AgentResources, ListsAndReadsTheDocumentAsTheToolsGiveIt) {
  AgentFolder agent;
  agent.store(kDocument);
  mcp::ResourceInterest interest;
  const Json listed = answer(agent, request("resources/list", Json::object()), &interest);
  std::vector<std::string> uris;
  for (const Json& resource : listed["result"]["resources"]) {
    uris.push_back(resource["uri"]);
    EXPECT_EQ(resource["mimeType"], "application/json");
  }
  // The two lists come first, then the cards in document order. In the id the space becomes %20,
  // the slash %2F, and ü, two bytes in UTF-8, %C3%BC.
  EXPECT_EQ(uris,
            (std::vector<std::string>{"velto://projects", "velto://categories",
                                      "velto://projects/a%20b%2F%C3%BC", "velto://projects/p2"}));
  EXPECT_TRUE(interest.follows_list);

  const Json templates = answer(agent, request("resources/templates/list", Json::object()));
  EXPECT_EQ(templates["result"]["resourceTemplates"][0]["uriTemplate"], "velto://projects/{id}");

  struct ReadCase {
    const char* uri;
    const char* tool;
    Json arguments;
  };
  // The third and fourth URIs name the same card, with upper- and lower-case hex digits in the
  // escapes; both must decode to the id "a b/ü".
  const ReadCase reads[] = {
      {"velto://projects", "list_projects", Json::object()},
      {"velto://categories", "list_categories", Json::object()},
      {"velto://projects/a%20b%2F%C3%BC", "get_project", Json{{"projectId", "a b/ü"}}},
      {"velto://projects/a%20b%2f%c3%bc", "get_project", Json{{"projectId", "a b/ü"}}},
      {"velto://projects/p2", "get_project", Json{{"projectId", "p2"}}},
  };
  for (const ReadCase& c : reads) {
    const Json read = answer(agent, request("resources/read", Json{{"uri", c.uri}}));
    const Json tool =
        answer(agent, request("tools/call", Json{{"name", c.tool}, {"arguments", c.arguments}}));
    const Json& content = read["result"]["contents"][0];
    EXPECT_EQ(content["uri"], c.uri);
    EXPECT_EQ(content["text"], tool["result"]["content"][0]["text"]) << c.uri;
  }
}

// A string that names nothing here gives -32002, a missing or non-string uri -32602, and a
// subscription without an interest to hold it -32600.
TEST(AgentResources, RefusesWhatNamesNoResource) {
  struct ErrorCase {
    const char* label;
    Json request;
    int code;
  };
  // In %G1 the G is no hex digit, a%2 ends after one digit of two, and a/b has a slash that an id
  // must carry as %2F.
  const ErrorCase cases[] = {
      {"card gone", request("resources/read", Json{{"uri", "velto://projects/none"}}), -32002},
      {"other scheme", request("resources/read", Json{{"uri", "file:///etc/passwd"}}), -32002},
      {"card URI without id", request("resources/read", Json{{"uri", "velto://projects/"}}),
       -32002},
      {"broken escape", request("resources/read", Json{{"uri", "velto://projects/%G1"}}), -32002},
      {"escape cut short", request("resources/read", Json{{"uri", "velto://projects/a%2"}}),
       -32002},
      {"reserved byte unescaped", request("resources/read", Json{{"uri", "velto://projects/a/b"}}),
       -32002},
      {"uri not a string", request("resources/read", Json{{"uri", 5}}), -32602},
      {"no params", Json{{"id", 1}, {"method", "resources/read"}}, -32602},
      {"subscribe without a session",
       request("resources/subscribe", Json{{"uri", "velto://projects"}}), -32600},
  };
  for (const ErrorCase& c : cases) {
    AgentFolder agent;
    agent.store(kDocument);
    EXPECT_EQ(answer(agent, c.request)["error"]["code"], c.code) << c.label;
  }
}

TEST(AgentResources, SubscriptionsFollowOnlyWhatTheClientAskedFor) {
  AgentFolder agent;
  mcp::ResourceInterest interest;
  const auto subscribe = [&](std::string_view method, std::string_view uri) {
    return answer(agent, request(method, Json{{"uri", uri}}), &interest);
  };
  EXPECT_EQ(subscribe("resources/subscribe", "velto://projects")["result"], Json::object());
  EXPECT_EQ(subscribe("resources/subscribe", "velto://projects/not-yet")["result"], Json::object());
  EXPECT_EQ(subscribe("resources/subscribe", "velto://elsewhere")["error"]["code"], -32002);
  EXPECT_EQ(subscribe("resources/unsubscribe", "velto://projects/not-yet")["result"],
            Json::object());
  EXPECT_EQ(interest.subscriptions, (std::set<std::string, std::less<>>{"velto://projects"}));

  const mcp::ResourceTexts before = {{"velto://projects", "[1]"},
                                     {"velto://categories", "[]"},
                                     {"velto://projects/a", "a"},
                                     {"velto://projects/b", "b"}};
  // Drops card b, changes the text of the list and adds card c; card a and the categories stay as
  // they were and must not be reported.
  mcp::ResourceTexts after = before;
  after.erase("velto://projects/b");
  after["velto://projects"] = "[2]";
  after["velto://projects/c"] = "c";
  const mcp::ResourceChange change = mcp::compare_resources(before, after);
  // A URI present on one side alone counts as updated too, so a follower of b hears that it went
  // and a follower of c that it came.
  EXPECT_EQ(change.updated, (std::set<std::string>{"velto://projects", "velto://projects/b",
                                                   "velto://projects/c"}));
  EXPECT_TRUE(change.list_changed);
  EXPECT_TRUE(mcp::compare_resources(before, before).empty());

  // Three URIs changed, but the session subscribed to one of them and has not listed, so a single
  // message comes out.
  EXPECT_EQ(
      mcp::notifications_for(interest, change),
      (std::vector<std::string>{
          R"({"jsonrpc":"2.0","method":"notifications/resources/updated","params":{"uri":"velto://projects"}})"}));
  interest.follows_list = true;
  EXPECT_EQ(mcp::notifications_for(interest, change).front(),
            R"({"jsonrpc":"2.0","method":"notifications/resources/list_changed"})");
  EXPECT_TRUE(mcp::notifications_for(mcp::ResourceInterest{}, change).empty());
}

// However a client subscribes, what it follows stays bounded: in URIs, and in bytes of each.
TEST(AgentResources, ASessionFollowsABoundedNumberOfShortUris) {
  AgentFolder agent;
  mcp::ResourceInterest interest;
  const auto subscribe = [&](std::string_view method, const std::string& uri) {
    return answer(agent, request(method, Json{{"uri", uri}}), &interest);
  };
  const std::string longest =
      "velto://projects/" + std::string(mcp::kLongestSubscribedUri - 17, 'a');
  EXPECT_EQ(subscribe("resources/subscribe", longest)["result"], Json::object());
  const Json too_long = subscribe("resources/subscribe", longest + "a");
  EXPECT_EQ(too_long["error"],
            (Json{{"code", -32602}, {"message", "Invalid params: uri is longer than 512 bytes"}}));
  // These bytes name no resource either, yet the code is -32602 and not -32002: the length is
  // judged before the form.
  EXPECT_EQ(subscribe("resources/subscribe", std::string(4 << 20, 'x'))["error"]["code"], -32602);

  // Counts from 1 because the longest URI already holds a place: 1023 more make 1024.
  for (std::size_t card = 1; card < mcp::kMostSubscriptions; ++card) {
    subscribe("resources/subscribe", "velto://projects/c" + std::to_string(card));
  }
  ASSERT_EQ(interest.subscriptions.size(), mcp::kMostSubscriptions);
  EXPECT_EQ(subscribe("resources/subscribe", "velto://projects/one-more")["error"],
            (Json{{"code", -32000},
                  {"message",
                   "Too many subscriptions: a session follows at most 1024 resources; unsubscribe "
                   "from some, or subscribe to velto://projects to follow every card"}}));
  // The set is full here, so a URI already in it must be recognised before the count refuses it.
  EXPECT_EQ(subscribe("resources/subscribe", "velto://projects/c1")["result"], Json::object())
      << "what it follows already it may subscribe to again";
  subscribe("resources/unsubscribe", "velto://projects/c1");
  EXPECT_EQ(subscribe("resources/subscribe", "velto://projects/one-more")["result"],
            Json::object());
  EXPECT_EQ(interest.subscriptions.size(), mcp::kMostSubscriptions);
}

// Changes reach the watch whoever writes the file, this process included, and a save that
// changes nothing the resources show is no news.
TEST(AgentResources, TheWatchTellsEachChangeOfTheFileOnce) {
  AgentFolder agent;
  agent.store(kDocument);
  // These three are declared before the watch, so they outlive it, and its callback, which refers
  // to them, finds them alive until the watch is destroyed.
  std::mutex mutex;
  std::condition_variable told;
  std::vector<mcp::ResourceChange> changes;
  auto watch = mcp::ResourceWatch::start(agent.host, [&](const mcp::ResourceChange& change) {
    const std::lock_guard lock(mutex);
    changes.push_back(change);
    told.notify_all();
  });
  ASSERT_TRUE(watch) << watch.error();
  // The count is the total since the start, not the number of new changes. The predicate is tested
  // before sleeping, so a change that came earlier is not missed, and five seconds without enough
  // of them give false.
  const auto wait_for = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(5), [&] { return changes.size() >= count; });
  };

  // By hand: the category is renamed.
  std::string edited(kDocument);
  edited.replace(edited.find("\"Work\""), 6, "\"Play\"");
  agent.store(edited);
  ASSERT_TRUE(wait_for(1));
  // Card p2 is in the renamed category, so its text and the list of cards change with it; the card
  // without a category is left out.
  EXPECT_EQ(changes[0].updated, (std::set<std::string>{"velto://categories", "velto://projects",
                                                       "velto://projects/p2"}));
  EXPECT_FALSE(changes[0].list_changed);

  // Through the store of this process: a card goes; then the same document again.
  auto document = load_config(agent.host);
  ASSERT_TRUE(document);
  document.value().projects.pop_back();
  ASSERT_TRUE(save_config(agent.host, document.value()));
  ASSERT_TRUE(wait_for(2));
  EXPECT_TRUE(changes[1].list_changed);
  EXPECT_TRUE(changes[1].updated.contains("velto://projects/p2"));
  ASSERT_TRUE(save_config(agent.host, document.value()));
  // Longer than the watch waits for a burst of writes to settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  watch.value()->check();
  // The callback takes the same mutex, so the count is read under it. Declared after the watch,
  // the lock is released before the watch is destroyed.
  const std::lock_guard lock(mutex);
  EXPECT_EQ(changes.size(), 2u);
}

// Agents hear nothing while the configuration folder is gone (no list emptied by a missing
// file), and hear of the file again once the folder is back.
TEST(AgentResources, TheWatchFollowsAConfigurationFolderRemovedAndMadeAgain) {
  AgentFolder agent;
  agent.store(kDocument);
  std::mutex mutex;
  std::condition_variable told;
  std::vector<mcp::ResourceChange> changes;
  auto watch = mcp::ResourceWatch::start(agent.host, [&](const mcp::ResourceChange& change) {
    const std::lock_guard lock(mutex);
    changes.push_back(change);
    told.notify_all();
  });
  ASSERT_TRUE(watch) << watch.error();

  std::filesystem::remove_all(agent.folder.path());
  // Leaves the watch time to see the folder gone; without the pause, removal and return could pass
  // as one step.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::filesystem::create_directory(agent.folder.path());
  std::string edited(kDocument);
  edited.replace(edited.find("\"Work\""), 6, "\"Play\"");
  agent.store(edited);

  std::unique_lock lock(mutex);
  ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(5), [&] { return !changes.empty(); }));
  // The first change is measured against the state before the removal: had the gap been told, it
  // would be a list change with the cards gone.
  EXPECT_FALSE(changes[0].list_changed);
  EXPECT_EQ(changes[0].updated, (std::set<std::string>{"velto://categories", "velto://projects",
                                                       "velto://projects/p2"}));
}

}  // namespace
}  // namespace velto
