#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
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
  // One event, already in its text form ("id: …\ndata: …\n\n").
  virtual void send(std::string event) = 0;
  // The session ended: the stream is closed.
  virtual void end() = 0;
};

// One client's session over HTTP: what it follows, its open server streams, and the recent
// events, kept so a client that lost its stream can pick up where it left off (Last-Event-ID).
struct AgentSession {
  using Clock = std::chrono::steady_clock;

  ResourceInterest interest;
  Clock::time_point last_active;
  std::vector<std::weak_ptr<EventSink>> streams;
  std::uint64_t last_event = 0;
  std::deque<std::pair<std::uint64_t, std::string>> recent;

  bool has_open_stream() const;
  // Adds the message as the next event and sends it on one open stream (never on several).
  void post(std::string_view message);
  // The recent events after `last_seen` (the Last-Event-ID a client sent), oldest first.
  std::vector<std::string> events_after(std::uint64_t last_seen) const;
};

// The sessions of one HTTP server. Used from the server's thread only.
class SessionTable {
 public:
  using Clock = AgentSession::Clock;

  // Clients rarely end their sessions, and each initialize starts one, so the table keeps at most
  // `capacity`; keep it above the server's connection limit, so that one without an open stream
  // is always there to give way.
  explicit SessionTable(std::size_t capacity = 256) : capacity_(capacity) {}

  // A new session under a fresh id that cannot be guessed (128 random bits, as hex). When the
  // table is full, the least recently active session without an open stream ends first.
  std::string create(Clock::time_point now);
  // The session, marked active at `now`; null when there is none of that id (never was, ended,
  // or expired).
  AgentSession* use(std::string_view id, Clock::time_point now);
  // Ends the session and closes its streams; false when there was none.
  bool end(std::string_view id);
  // Ends the sessions that sent nothing for `idle` and have no stream open.
  void expire(Clock::time_point now, Clock::duration idle);
  // Tells every session what it follows of the change.
  void deliver(const ResourceChange& change);
  std::size_t size() const { return sessions_.size(); }

 private:
  void make_room();

  std::size_t capacity_;
  std::map<std::string, AgentSession, std::less<>> sessions_;
};

// The text of one event of a server stream.
std::string event_text(std::uint64_t id, std::string_view data);

}  // namespace velto::mcp
