#include "mcp/event_stream.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/write.hpp>

#include "mcp/http.hpp"

namespace velto::mcp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::string_view kKeepAlive = ": keep-alive\n\n";
constexpr int kSendBuffer = 32 * 1024;
constexpr std::size_t kLargestWrite = 64 * 1024;
// How long a client may take to close its end once the stream has ended.
constexpr auto kLeaveTaking = std::chrono::seconds(1);

bool is_comment(std::string_view event) {
  return event.starts_with(':');
}

}  // namespace

EventStream::EventStream(beast::tcp_stream connection, std::string session_id, StreamTiming timing,
                         StreamOwner& owner)
    : connection_(std::move(connection)),
      session_id_(std::move(session_id)),
      timing_(timing),
      owner_(owner),
      keep_alive_timer_(connection_.get_executor()),
      write_timer_(connection_.get_executor()) {
  // The stream's own timers watch it from here on.
  connection_.expires_never();
  // Events are small and few: a small send buffer is plenty for a client that reads, and lets a
  // client that stops reading show in the backlog soon, with no more lost in the kernel when its
  // stream is closed than the replay holds.
  boost::system::error_code ignored;
  connection_.socket().set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
}

void EventStream::start(unsigned version, std::vector<std::string> replay) {
  // The replay is not counted in the backlog: a client that resumes would otherwise look behind
  // from the start, and be closed again before it could catch up.
  replay_left_ = replay.size();
  for (std::string& event : replay)
    outgoing_.push_back(std::move(event));
  head_.emplace(http::status::ok, version);
  head_->set(http::field::content_type, "text/event-stream");
  for (const auto& [name, value] : cors_headers())
    head_->set(beast::string_view(name.data(), name.size()),
               beast::string_view(value.data(), value.size()));
  head_->set(http::field::cache_control, "no-cache");
  head_->chunked(true);
  head_->keep_alive(false);
  serializer_.emplace(*head_);
  writing_ = true;
  guard_write();
  http::async_write_header(connection_, *serializer_,
                           [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->written(error);
                             if (self->closed_) return;
                             self->head_written_ = true;
                             self->watch_for_departure();
                             self->keep_alive();
                             self->write_next();
                           });
}

void EventStream::send(std::string event) {
  if (closed_ || ending_) return;
  unwritten_ += event.size();
  outgoing_.push_back(std::move(event));
  if (head_written_) write_next();
}

void EventStream::end() {
  if (closed_ || ending_) return;
  drop_queue();
  ending_ = true;
  // Until the headers are out, their write finishes the stream when it completes.
  if (head_written_ && !writing_) write_last_chunk();
}

std::vector<std::string> EventStream::abandon() {
  if (closed_) return {};
  std::vector<std::string> unwritten = take_unwritten();
  close();
  return unwritten;
}

void EventStream::write_next() {
  if (writing_ || closed_) return;
  if (outgoing_.empty()) {
    if (ending_) write_last_chunk();
    return;
  }
  // What waits goes out in one chunk: a burst of events takes a write, not one for each.
  std::vector<asio::const_buffer> events;
  std::size_t bytes = 0;
  for (const std::string& event : outgoing_) {
    if (!events.empty() && bytes + event.size() > kLargestWrite) break;
    if (events.size() >= replay_left_) in_flight_bytes_ += event.size();
    events.push_back(asio::buffer(event));
    bytes += event.size();
  }
  in_flight_ = events.size();
  writing_ = true;
  guard_write();
  asio::async_write(connection_, http::make_chunk(events),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      const std::size_t written = std::exchange(self->in_flight_, 0);
                      self->in_flight_bytes_ = 0;
                      self->written(error);
                      if (self->closed_) return;
                      for (std::size_t i = 0; i < written; ++i) {
                        if (self->replay_left_ > 0) {
                          --self->replay_left_;
                        } else if (!self->ending_) {
                          // After end() the backlog counts nothing.
                          self->unwritten_ -= self->outgoing_.front().size();
                        }
                        self->outgoing_.pop_front();
                      }
                      self->write_next();
                    });
}

void EventStream::write_last_chunk() {
  writing_ = true;
  guard_write();
  asio::async_write(connection_, http::make_chunk_last(),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->written(error);
                      if (self->closed_) return;
                      // The client closes its end on seeing ours closed; should it not, the
                      // timer ends the connection.
                      beast::error_code ignored;
                      self->connection_.socket().shutdown(asio::ip::tcp::socket::shutdown_send,
                                                          ignored);
                      self->write_timer_.expires_after(kLeaveTaking);
                      self->write_timer_.async_wait([self](beast::error_code waited) {
                        if (!waited) self->close();
                      });
                    });
}

// A write that waits is a client that does not read: the kernel's buffers are full. One that
// has waited too long ends the stream, so a stuck client holds neither memory nor a place.
void EventStream::guard_write() {
  const std::uint64_t write = ++writes_;
  write_timer_.expires_after(timing_.stall_limit);
  write_timer_.async_wait([self = shared_from_this(), write](beast::error_code error) {
    if (!error && self->writing_ && self->writes_ == write) self->close_and_hand_over();
  });
}

void EventStream::written(const beast::error_code& error) {
  writing_ = false;
  write_timer_.cancel();
  if (error) close_and_hand_over();
}

// A client that goes away says nothing on a stream it only reads: its end of the connection
// closing is the only sign.
void EventStream::watch_for_departure() {
  connection_.socket().async_read_some(
      asio::buffer(discarded_), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (self->closed_) return;
        if (!error) return self->watch_for_departure();
        self->close_and_hand_over();
      });
}

// A comment now and then keeps proxies and idle timers from cutting a quiet stream, and finds a
// client that vanished without closing. A stream with events waiting needs none.
void EventStream::keep_alive() {
  keep_alive_timer_.expires_after(timing_.keep_alive);
  keep_alive_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || self->closed_) return;
    if (self->outgoing_.empty()) self->send(std::string(kKeepAlive));
    self->keep_alive();
  });
}

std::vector<std::string> EventStream::take_unwritten() {
  std::vector<std::string> unwritten;
  // The replay stays with the session, which the client may resume from again.
  for (std::size_t i = replay_left_; i < outgoing_.size(); ++i) {
    if (is_comment(outgoing_[i])) continue;
    // Events being written stay where the write reads them until the write is over.
    if (i < in_flight_) {
      unwritten.push_back(outgoing_[i]);
    } else {
      unwritten.push_back(std::move(outgoing_[i]));
    }
  }
  drop_queue();
  return unwritten;
}

void EventStream::drop_queue() {
  outgoing_.erase(outgoing_.begin() + static_cast<std::ptrdiff_t>(in_flight_), outgoing_.end());
  replay_left_ = std::min(replay_left_, in_flight_);
  unwritten_ = 0;
  in_flight_bytes_ = 0;
}

void EventStream::close_and_hand_over() {
  if (closed_) return;
  std::vector<std::string> unwritten = take_unwritten();
  close();
  if (!unwritten.empty()) owner_.hand_over(session_id_, std::move(unwritten));
}

void EventStream::close() {
  if (closed_) return;
  closed_ = true;
  keep_alive_timer_.cancel();
  write_timer_.cancel();
  beast::error_code ignored;
  connection_.socket().close(ignored);
  owner_.stream_closed();
}

}  // namespace velto::mcp
