/*
 * Numbers a session's notifications as events, keeps the recent ones for replay, and sends each
 * batch down a single open stream. A resource change passes from the table to each session's
 * interest, then through post, which records the events, and deliver, which picks the stream.
 * Streams are held weakly, so a session never keeps a connection alive. However a session leaves
 * the table, its shared interest record is marked ended first, so holders of that record can still
 * tell.
 */
#include "mcp/sessions.hpp"

#include <algorithm>
#include <random>
#include <utility>

namespace velto::mcp {

bool SessionInterest::end() {
  const std::lock_guard lock(mutex);
  return !std::exchange(ended, true);
}

bool AgentSession::has_open_stream() const {
  return open_streams() > 0;
}

std::size_t AgentSession::open_streams() const {
  return static_cast<std::size_t>(
      std::count_if(streams.begin(), streams.end(), [](const std::weak_ptr<EventSink>& stream) {
        // The lock keeps the sink alive while closed() is asked; an expired pointer counts as not
        // open.
        const auto open = stream.lock();
        return open && !open->closed();
      }));
}

void AgentSession::post(const std::vector<std::string>& messages, const EventLimits& limits) {
  std::vector<std::string> events;
  events.reserve(messages.size());
  for (const std::string& message : messages) {
    std::string event = event_text(++last_event, message);
    recent_bytes += event.size();
    // The replay gets a copy before the original is moved into the batch to send.
    recent.emplace_back(last_event, event);
    events.push_back(std::move(event));
  }
  // Drops the oldest events until the rest fit. One event larger than the limit empties the
  // replay, yet is still sent below.
  while (recent_bytes > limits.replay_bytes && !recent.empty()) {
    recent_bytes -= recent.front().second.size();
    recent.pop_front();
  }
  deliver(std::move(events), limits);
}

void AgentSession::deliver(std::vector<std::string> events, const EventLimits& limits) {
  std::vector<std::string> held;
  std::shared_ptr<EventSink> target;
  for (auto entry = streams.begin(); entry != streams.end();) {
    const std::shared_ptr<EventSink> stream = entry->lock();
    if (!stream || stream->closed()) {
      entry = streams.erase(entry);
      continue;
    }
    if (stream->waiting() > limits.backlog_bytes) {
      for (std::string& event : stream->abandon())
        held.push_back(std::move(event));
      entry = streams.erase(entry);
      continue;
    }
    // With <=, a tie goes to the later entry, which is the newer stream: unwritten sizes 10, 0, 0
    // choose the third.
    if (!target || stream->unwritten() <= target->unwritten()) target = stream;
    ++entry;
  }
  // Events taken from abandoned streams are dropped here too; a resuming client gets only what
  // `recent` still holds.
  if (!target) return;
  for (std::string& event : held)
    target->send(std::move(event));
  for (std::string& event : events)
    target->send(std::move(event));
}

std::vector<std::string> AgentSession::events_after(std::uint64_t last_seen) const {
  std::vector<std::string> events;
  for (const auto& [id, event] : recent) {
    if (id > last_seen) events.push_back(event);
  }
  return events;
}

std::string new_session_id() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string id;
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = source();
    // Lowest four bits first, so 0x1234abcd gives "dcba4321"; four words make 32 digits.
    for (int digit = 0; digit < 8; ++digit, bits >>= 4)
      id.push_back(kHex[bits & 15]);
  }
  return id;
}

void SessionTable::make_room() {
  while (sessions_.size() >= capacity_) {
    auto oldest = sessions_.end();
    for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
      if (entry->second.has_open_stream()) continue;
      if (oldest == sessions_.end() || entry->second.last_active < oldest->second.last_active)
        oldest = entry;
    }
    // Every session has an open stream, so none gives way and the table grows past its capacity.
    if (oldest == sessions_.end()) return;
    oldest->second.following->end();
    sessions_.erase(oldest);
  }
}

std::string SessionTable::create(Clock::time_point now, std::string id) {
  make_room();
  while (sessions_.contains(id))
    id = new_session_id();
  sessions_[id].last_active = now;
  return id;
}

AgentSession* SessionTable::use(std::string_view id, Clock::time_point now) {
  AgentSession* session = find(id);
  if (session != nullptr) session->last_active = now;
  return session;
}

AgentSession* SessionTable::find(std::string_view id) {
  const auto found = sessions_.find(id);
  return found == sessions_.end() ? nullptr : &found->second;
}

bool SessionTable::end(std::string_view id) {
  const auto found = sessions_.find(id);
  if (found == sessions_.end()) return false;
  // Taken out before the erase destroys the session, so that the streams end only once the table
  // no longer finds it.
  const auto streams = std::move(found->second.streams);
  found->second.following->end();
  sessions_.erase(found);
  for (const auto& stream : streams) {
    if (auto open = stream.lock()) open->end();
  }
  return true;
}

void SessionTable::expire(Clock::time_point now, Clock::duration idle) {
  std::erase_if(sessions_, [&](const auto& entry) {
    const AgentSession& session = entry.second;
    // A session idle for exactly `idle` stays.
    if (now - session.last_active <= idle || session.has_open_stream()) return false;
    session.following->end();
    return true;
  });
}

void SessionTable::deliver(const ResourceChange& change) {
  for (auto& [id, session] : sessions_) {
    std::vector<std::string> messages;
    {
      // Held only while the interest is read, so sending does not block the thread that changes
      // subscriptions.
      const std::lock_guard lock(session.following->mutex);
      messages = notifications_for(session.following->interest, change);
    }
    if (!messages.empty()) session.post(messages, limits_);
  }
}

void SessionTable::hand_over(std::string_view id, std::vector<std::string> events) {
  if (AgentSession* session = find(id)) session->deliver(std::move(events), limits_);
}

// For id 7 and data {} this gives "id: 7\ndata: {}\n\n", 16 bytes. The blank line ends the event,
// so the data must contain no line break.
std::string event_text(std::uint64_t id, std::string_view data) {
  std::string text = "id: " + std::to_string(id) + "\ndata: ";
  text.append(data);
  text.append("\n\n");
  return text;
}

}  // namespace velto::mcp
