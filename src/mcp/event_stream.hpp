#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>

#include "mcp/sessions.hpp"

namespace velto::mcp {

// What a stream tells the server it belongs to, on the server's thread.
class StreamOwner {
 public:
  // The stream's connection is closed: its place is free.
  virtual void stream_closed() = 0;
  // The stream closed before it could write these events: they go out on another stream of the
  // session, if it has one.
  virtual void hand_over(std::string_view session_id, std::vector<std::string> events) = 0;

 protected:
  ~StreamOwner() = default;
};

struct StreamTiming {
  // A comment goes out when the stream has been quiet this long.
  std::chrono::milliseconds keep_alive{15'000};
  // A write its client has taken nothing of for this long ends the stream.
  std::chrono::milliseconds stall_limit{30'000};
};

// A session's server stream on the connection of its GET /mcp: the headers, then its events as
// they come, until the client goes, falls behind, the session ends or the server stops. Used on
// the server's thread only.
class EventStream final : public EventSink, public std::enable_shared_from_this<EventStream> {
 public:
  EventStream(boost::beast::tcp_stream connection, std::string session_id, StreamTiming timing,
              StreamOwner& owner);

  // Writes the headers for HTTP `version`, then `replay` and whatever is sent meanwhile.
  void start(unsigned version, std::vector<std::string> replay);

  std::size_t unwritten() const override { return unwritten_; }
  std::size_t waiting() const override { return unwritten_ - in_flight_bytes_; }
  bool closed() const override { return closed_; }
  void send(std::string event) override;
  void end() override;
  std::vector<std::string> abandon() override;

 private:
  void write_next();
  void write_last_chunk();
  void watch_for_departure();
  void keep_alive();
  void guard_write();
  void written(const boost::beast::error_code& error);
  // The events sent that are not written yet, without the replay and the keep-alive comments;
  // the queue is left empty but for what a write in progress reads.
  std::vector<std::string> take_unwritten();
  // Empties the queue but for the events a write in progress reads.
  void drop_queue();
  // Closes the connection and hands what it had not written to the session's other streams.
  void close_and_hand_over();
  void close();

  boost::beast::tcp_stream connection_;
  const std::string session_id_;
  const StreamTiming timing_;
  StreamOwner& owner_;
  std::optional<boost::beast::http::response<boost::beast::http::empty_body>> head_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::empty_body>>
      serializer_;
  // The replay first, then the events sent, each written at most once.
  std::deque<std::string> outgoing_;
  std::size_t replay_left_ = 0;      // how many of the first are the replay
  std::size_t in_flight_ = 0;        // how many of the first the write in progress writes
  std::size_t unwritten_ = 0;        // bytes of the events sent (not the replay) still unwritten
  std::size_t in_flight_bytes_ = 0;  // of those, the bytes the write in progress writes
  boost::asio::steady_timer keep_alive_timer_;
  // Watches the write in progress, and after the last chunk the client's leave-taking.
  boost::asio::steady_timer write_timer_;
  std::array<char, 512> discarded_;
  std::uint64_t writes_ = 0;
  bool head_written_ = false;
  bool writing_ = false;
  bool ending_ = false;
  bool closed_ = false;
};

}  // namespace velto::mcp
