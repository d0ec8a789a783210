// The session table stays bounded however many sessions clients start and never end, and each
// session's events go to a stream that keeps up, never only to one that is stuck.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mcp/sessions.hpp"

namespace velto::mcp {
namespace {

using Clock = SessionTable::Clock;
using std::chrono::seconds;

// What a stream holds unwritten, and how much of that a write in progress has taken.
struct Held {
  std::size_t unwritten = 0;
  std::size_t in_flight = 0;
};

// A stream whose unwritten bytes the test sets; what it was sent stays in it.
class RecordingStream final : public EventSink {
 public:
  explicit RecordingStream(Held held = {}) : held_(held) {}
  std::size_t unwritten() const override { return held_.unwritten; }
  // Bytes behind apart from the write in progress: {150, 100} leaves 50. The in_flight part must
  // not exceed unwritten, or the unsigned difference wraps.
  std::size_t waiting() const override { return held_.unwritten - held_.in_flight; }
  bool closed() const override { return closed_; }
  // Keeps the event without adding to unwritten, so the sizes a test chose hold through every
  // send.
  void send(std::string event) override { sent.push_back(std::move(event)); }
  void end() override { closed_ = true; }
  // Closes as end does but also hands back the held events; the exchange empties them, so a second
  // call returns none.
  std::vector<std::string> abandon() override {
    closed_ = true;
    abandoned = true;
    return std::exchange(handed_back, {});
  }

  std::vector<std::string> sent;
  std::vector<std::string> handed_back;  // what abandon gives back
  // Tells a stream given up for falling behind from one that merely ended, as closed is true for
  // both.
  bool abandoned = false;

 private:
  Held held_;
  bool closed_ = false;
};

TEST(AgentSessions, AFullTableEndsTheLeastRecentlyActiveSessionWithoutAStream) {
  const Clock::time_point start{};
  SessionTable table(3);
  const std::string streaming = table.create(start);
  const std::string idle = table.create(start + seconds(1));
  const std::string busy = table.create(start + seconds(2));
  auto stream = std::make_shared<RecordingStream>();
  // Used at time 0, this session is the least recently active of the three, and the stream is all
  // that keeps it.
  table.use(streaming, start)->streams.push_back(stream);
  ASSERT_NE(table.use(busy, start + seconds(3)), nullptr);

  // The table is full, so one must go: streaming was last active at 0 s but has a stream, idle at
  // 1 s, busy at 3 s, so idle is ended.
  const std::string added = table.create(start + seconds(4));

  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.use(idle, start + seconds(5)), nullptr);
  for (const std::string& kept : {streaming, busy, added})
    EXPECT_NE(table.use(kept, start + seconds(5)), nullptr) << kept;
}

TEST(AgentSessions, ManyStartedSessionsNeverGrowPastTheCapacity) {
  SessionTable table(8);
  Clock::time_point now{};
  std::vector<std::string> ids;
  for (int i = 0; i < 100; ++i)
    ids.push_back(table.create(now += seconds(1)));
  // None of the hundred has a stream, so from the ninth on each creation ends the oldest one left.
  EXPECT_EQ(table.size(), 8u);
  EXPECT_NE(table.use(ids.back(), now), nullptr);
  EXPECT_EQ(table.use(ids.front(), now), nullptr);
}

TEST(AgentSessions, ASessionIsCreatedUnderTheIdItWasGivenUnlessThatIsTaken) {
  SessionTable table;
  const std::string given = new_session_id();
  EXPECT_EQ(table.create(Clock::time_point{}, given), given);
  const std::string other = table.create(Clock::time_point{}, given);
  EXPECT_NE(other, given);
  EXPECT_EQ(other.size(), 32u);
  EXPECT_EQ(table.size(), 2u);
}

// The backlog limit is held against waiting(), not unwritten(); the replay limit leaves room for
// both events of a case.
constexpr EventLimits kLimits{.backlog_bytes = 100, .replay_bytes = 1000};

struct DeliveryCase {
  const char* label;
  std::vector<Held> streams;        // in the order they opened
  std::size_t receiver;             // the index of the stream that gets the events; none: npos
  std::vector<std::size_t> closed;  // those abandoned for falling behind
};

TEST(AgentSessions, EventsGoToTheStreamThatKeepsUpBest) {
  // The largest size_t matches no stream index, so every stream is then expected to have been sent
  // nothing.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Two measures are at work: waiting bytes decide who is closed, unwritten bytes who receives,
  // and a tie goes to the newest. The stream {150, 100} has 50 waiting, within 100, so it stays
  // open, yet its 150 unwritten lose to 90. The stream {500, 300} has 200 waiting and is closed.
  const DeliveryCase cases[] = {
      {"one stream", {{0}}, 0, {}},
      {"the newest of streams alike", {{0}, {0}, {0}}, 2, {}},
      {"the one holding the least", {{10}, {0}, {30}}, 1, {}},
      {"a stuck newer one is passed over", {{0}, {50}}, 0, {}},
      {"one beyond the limit is closed", {{0}, {101}}, 0, {1}},
      {"the limit itself is not beyond it", {{100}}, 0, {}},
      {"a write in progress is not counted as behind", {{0}, {150, 100}}, 0, {}},
      {"but counts in the choice", {{150, 100}, {90}}, 1, {}},
      {"every stream behind: all closed, none sent to", {{101}, {500, 300}}, kNone, {0, 1}},
      {"no stream", {}, kNone, {}},
  };
  for (const DeliveryCase& c : cases) {
    AgentSession session;
    std::vector<std::shared_ptr<RecordingStream>> streams;
    for (const Held& held : c.streams) {
      streams.push_back(std::make_shared<RecordingStream>(held));
      session.streams.push_back(streams.back());
    }
    session.post({"first", "second"}, kLimits);
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const std::vector<std::string> expected =
          i == c.receiver
              ? std::vector<std::string>{event_text(1, "first"), event_text(2, "second")}
              : std::vector<std::string>{};
      EXPECT_EQ(streams[i]->sent, expected) << c.label << ": stream " << i;
      const bool closed = std::find(c.closed.begin(), c.closed.end(), i) != c.closed.end();
      EXPECT_EQ(streams[i]->abandoned, closed) << c.label << ": stream " << i;
    }
    EXPECT_EQ(session.open_streams(), streams.size() - c.closed.size()) << c.label;
    // Whoever got them, a client that resumes finds both.
    EXPECT_EQ(session.events_after(0).size(), 2u) << c.label;
  }
}

TEST(AgentSessions, WhatAStuckStreamHeldGoesOutFirstOnOneThatReads) {
  AgentSession session;
  auto reading = std::make_shared<RecordingStream>();
  // One byte past the limit with no write in progress, so the post gives this stream up.
  auto stuck = std::make_shared<RecordingStream>(Held{kLimits.backlog_bytes + 1});
  stuck->handed_back = {event_text(1, "old")};
  // The old event already took number 1, so the new one is numbered 2.
  session.last_event = 1;
  session.streams = {reading, stuck};

  session.post({"new"}, kLimits);

  EXPECT_TRUE(stuck->abandoned);
  EXPECT_EQ(reading->sent, (std::vector<std::string>{event_text(1, "old"), event_text(2, "new")}));
}

TEST(AgentSessions, EventsHandedOverGoToAnotherStreamOfTheSessionOrNowhere) {
  SessionTable table;
  const std::string id = table.create(Clock::time_point{});
  auto other = std::make_shared<RecordingStream>();
  auto gone = std::make_shared<RecordingStream>();
  // As the newest of two streams holding nothing it would win the tie, so being closed must rule
  // it out.
  gone->end();
  table.find(id)->streams = {other, gone};

  table.hand_over(id, {event_text(4, "held")});
  table.hand_over("no such session", {event_text(5, "lost")});

  EXPECT_EQ(other->sent, std::vector<std::string>{event_text(4, "held")});
  EXPECT_TRUE(gone->sent.empty());
}

TEST(AgentSessions, TheReplayKeepsTheNewestEventsWithinItsBytes) {
  AgentSession session;
  // Room for three events of one-character messages: after the fifth, a and b have been dropped
  // and events 3 to 5 remain.
  const EventLimits limits{.backlog_bytes = 100, .replay_bytes = 3 * event_text(1, "x").size()};
  for (const char* message : {"a", "b", "c", "d", "e"})
    session.post({message}, limits);
  EXPECT_EQ(session.events_after(0),
            (std::vector<std::string>{event_text(3, "c"), event_text(4, "d"), event_text(5, "e")}));
  // The number is that of the last event already received, so that event is itself left out.
  EXPECT_EQ(session.events_after(4), std::vector<std::string>{event_text(5, "e")});
  EXPECT_TRUE(session.events_after(5).empty());
}

}  // namespace
}  // namespace velto::mcp
