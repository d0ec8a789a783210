#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace velto::testing {

// A client of a server stream that reads only when told to: until then what the server writes
// piles up in the kernel's buffers, as with a client that is stuck. Once reading, it reads on a
// thread of its own until the server closes the connection.
class StreamClient {
 public:
  // Connects and sends `request`; `receive_buffer` bytes (0: the system's choice) is how much the
  // kernel takes in for it before the server's writes must wait.
  StreamClient(std::uint16_t port, std::string_view request, int receive_buffer = 0) {
    namespace asio = boost::asio;
    socket_.open(asio::ip::tcp::v4());
    if (receive_buffer > 0) {
      socket_.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
    }
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    asio::write(socket_, asio::buffer(request.data(), request.size()));
  }
  ~StreamClient() { stop(); }
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;

  void start_reading() {
    read_some();
    thread_ = std::thread([this] { io_.run(); });
  }

  // Whether `done` came to hold, on what arrived and whether the server ended the connection,
  // within `limit`.
  bool wait_until(const std::function<bool(const std::string&, bool)>& done,
                  std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(text_, ended_); });
  }
  bool wait_for_end(std::chrono::milliseconds limit) {
    return wait_until([](const std::string&, bool ended) { return ended; }, limit);
  }

  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

  void stop() {
    if (!thread_.joinable()) return;
    boost::asio::post(io_, [this] {
      boost::system::error_code ignored;
      socket_.close(ignored);
    });
    thread_.join();
  }

 private:
  void read_some() {
    socket_.async_read_some(boost::asio::buffer(chunk_),
                            [this](boost::system::error_code error, std::size_t size) {
                              {
                                std::lock_guard lock(mutex_);
                                text_.append(chunk_.data(), size);
                                if (error) ended_ = true;
                              }
                              changed_.notify_all();
                              if (!error) read_some();
                            });
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_{io_};
  std::array<char, 16384> chunk_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool ended_ = false;
};

// The ids of the whole events in what a stream carried, in the order they came. Each event
// travels in a chunk of its own, so the chunks' framing lies between events, never inside one.
inline std::vector<std::uint64_t> event_ids(std::string_view text) {
  std::vector<std::uint64_t> ids;
  for (std::size_t at = text.find("id: "); at != std::string_view::npos;
       at = text.find("id: ", at + 1)) {
    const std::size_t digits = at + 4;
    const std::size_t line_end = text.find('\n', digits);
    if (line_end == std::string_view::npos || line_end == digits) break;
    if (text.substr(line_end, 7) != "\ndata: ") continue;
    const std::size_t end = text.find("\n\n", line_end + 1);
    if (end == std::string_view::npos) break;  // cut short: not a whole event
    ids.push_back(std::stoull(std::string(text.substr(digits, line_end - digits))));
  }
  return ids;
}

}  // namespace velto::testing
