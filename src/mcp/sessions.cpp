#include "mcp/sessions.hpp"

#include <algorithm>
#include <random>

namespace velto::mcp {
namespace {

// Enough for a client that lost its stream for a moment; older events are gone.
constexpr std::size_t kRecentEvents = 256;

}  // namespace

bool AgentSession::has_open_stream() const {
  return std::any_of(streams.begin(), streams.end(),
                     [](const std::weak_ptr<EventSink>& stream) { return !stream.expired(); });
}

void AgentSession::post(std::string_view message) {
  std::string event = event_text(++last_event, message);
  recent.emplace_back(last_event, event);
  if (recent.size() > kRecentEvents) recent.pop_front();
  std::erase_if(streams, [](const std::weak_ptr<EventSink>& stream) { return stream.expired(); });
  if (!streams.empty()) {
    if (auto stream = streams.front().lock()) stream->send(std::move(event));
  }
}

std::vector<std::string> AgentSession::events_after(std::uint64_t last_seen) const {
  std::vector<std::string> events;
  for (const auto& [id, event] : recent) {
    if (id > last_seen) events.push_back(event);
  }
  return events;
}

void SessionTable::make_room() {
  while (sessions_.size() >= capacity_) {
    auto oldest = sessions_.end();
    for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
      if (entry->second.has_open_stream()) continue;
      if (oldest == sessions_.end() || entry->second.last_active < oldest->second.last_active)
        oldest = entry;
    }
    if (oldest == sessions_.end()) return;
    sessions_.erase(oldest);
  }
}

std::string SessionTable::create(Clock::time_point now) {
  static constexpr char kHex[] = "0123456789abcdef";
  make_room();
  std::random_device source;
  std::string id;
  for (;;) {
    id.clear();
    for (int word = 0; word < 4; ++word) {
      std::uint32_t bits = source();
      for (int digit = 0; digit < 8; ++digit, bits >>= 4)
        id.push_back(kHex[bits & 15]);
    }
    if (!sessions_.contains(id)) break;
  }
  sessions_[id].last_active = now;
  return id;
}

AgentSession* SessionTable::use(std::string_view id, Clock::time_point now) {
  const auto found = sessions_.find(id);
  if (found == sessions_.end()) return nullptr;
  found->second.last_active = now;
  return &found->second;
}

bool SessionTable::end(std::string_view id) {
  const auto found = sessions_.find(id);
  if (found == sessions_.end()) return false;
  const auto streams = std::move(found->second.streams);
  sessions_.erase(found);
  for (const auto& stream : streams) {
    if (auto open = stream.lock()) open->end();
  }
  return true;
}

void SessionTable::expire(Clock::time_point now, Clock::duration idle) {
  std::erase_if(sessions_, [&](const auto& entry) {
    const AgentSession& session = entry.second;
    return now - session.last_active > idle && !session.has_open_stream();
  });
}

void SessionTable::deliver(const ResourceChange& change) {
  for (auto& [id, session] : sessions_) {
    for (const std::string& message : notifications_for(session.interest, change))
      session.post(message);
  }
}

std::string event_text(std::uint64_t id, std::string_view data) {
  std::string text = "id: " + std::to_string(id) + "\ndata: ";
  text.append(data);
  text.append("\n\n");
  return text;
}

}  // namespace velto::mcp
