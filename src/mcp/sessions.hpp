#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mcp/resources.hpp"

namespace velto::mcp {

// Where a session's server stream writes: an open GET /mcp response.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Bytes of the events sent to the stream that are not written out yet (a replay it began with
  // not counted), and of those the bytes no write has taken up yet: a write in progress has
  // mostly been taken by the kernel already, and only its completion is still to be seen.
  virtual std::size_t unwritten() const = 0;
  virtual std::size_t waiting() const = 0;
  // Whether the stream no longer takes events (its connection is closing or closed).
  virtual bool closed() const = 0;
  // One event, already in its text form ("id: …\ndata: …\n\n").
  virtual void send(std::string event) = 0;
  // The session ended: the stream is closed.
  virtual void end() = 0;
  // The client fell behind: the stream is closed at once, and the events it had not written are
  // handed back, oldest first, to go out on another stream of the session.
  virtual std::vector<std::string> abandon() = 0;
};

// What a session keeps of its events.
struct EventLimits {
  // A stream that still has more than this waiting for a write when further events come has a
  // client that fell behind: it is closed, and the client may resume (Last-Event-ID). A change
  // of every card of a board of 500 is about as much again, and always goes out whole.
  std::size_t backlog_bytes = 64 * 1024;
  // The most recent events, up to this many bytes, are kept for a client that resumes: what a
  // stream closed for falling behind had waiting, and what the kernel held of it (a stream's
  // send buffer is kept small for this).
  std::size_t replay_bytes = 128 * 1024;
};

// What a session follows, shared by the server's thread, which reads it to deliver changes, and
// the thread that handles the session's requests, which alone changes it (its subscriptions).
struct SessionInterest {
  std::mutex mutex;  // held to change `interest` or `ended`, and to read them elsewhere
  ResourceInterest interest;
  // The session ended: requests of it still waiting to be handled are refused.
  bool ended = false;

  // Marks it ended; false when it already was.
  bool end();
};

// One client's session over HTTP: what it follows, its open server streams, and the recent
// events, kept so a client that lost its stream can pick up where it left off (Last-Event-ID).
struct AgentSession {
  using Clock = std::chrono::steady_clock;

  std::shared_ptr<SessionInterest> following = std::make_shared<SessionInterest>();
  Clock::time_point last_active;
  std::vector<std::weak_ptr<EventSink>> streams;  // in the order they opened
  std::uint64_t last_event = 0;
  std::deque<std::pair<std::uint64_t, std::string>> recent;
  std::size_t recent_bytes = 0;

  bool has_open_stream() const;
  std::size_t open_streams() const;
  // Adds the messages as the next events, kept for replay, and sends them on one open stream
  // (never on several): see deliver.
  void post(const std::vector<std::string>& messages, const EventLimits& limits);
  // Sends events on the stream that keeps up best: the one holding the least unwritten, the
  // newest of those. Streams behind by more than the limit are closed first, and what they held
  // goes out before the new events. Without a stream that keeps up, the events wait in the
  // replay.
  void deliver(std::vector<std::string> events, const EventLimits& limits);
  // The recent events after `last_seen` (the Last-Event-ID a client sent), oldest first.
  std::vector<std::string> events_after(std::uint64_t last_seen) const;
};

// A fresh session id that cannot be guessed: 128 random bits, as hex. Safe from any thread.
std::string new_session_id();

// The sessions of one HTTP server. Used from the server's thread only.
class SessionTable {
 public:
  using Clock = AgentSession::Clock;

  // Clients rarely end their sessions, and each initialize starts one, so the table keeps at most
  // `capacity`; keep it above the server's limit of open streams, so that one without an open
  // stream is always there to give way.
  explicit SessionTable(std::size_t capacity = 256, EventLimits limits = {})
      : capacity_(capacity), limits_(limits) {}

  // A new session under `id`, or under another fresh id should that one be taken; the id it got.
  // When the table is full, the least recently active session without an open stream ends first.
  std::string create(Clock::time_point now, std::string id = new_session_id());
  // The session, marked active at `now`; null when there is none of that id (never was, ended,
  // or expired).
  AgentSession* use(std::string_view id, Clock::time_point now);
  // The session as it is, not marked active; null when there is none.
  AgentSession* find(std::string_view id);
  // Ends the session and closes its streams; false when there was none. (Sessions that give way
  // to new ones or expire end the same way.)
  bool end(std::string_view id);
  // Ends the sessions that sent nothing for `idle` and have no stream open.
  void expire(Clock::time_point now, Clock::duration idle);
  // Tells every session what it follows of the change.
  void deliver(const ResourceChange& change);
  // Events a stream of the session could not write go out on another of its streams; they are
  // dropped when the session has ended.
  void hand_over(std::string_view id, std::vector<std::string> events);
  std::size_t size() const { return sessions_.size(); }

 private:
  void make_room();

  std::size_t capacity_;
  EventLimits limits_;
  std::map<std::string, AgentSession, std::less<>> sessions_;
};

// The text of one event of a server stream.
std::string event_text(std::uint64_t id, std::string_view data);

}  // namespace velto::mcp
