#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace velto::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// An answer as a client reads it.
struct TimedAnswer {
  beast::error_code error;  // set when no whole answer arrived
  unsigned status = 0;
  std::string content_type;
  std::string body;
};

// A loopback client connection whose every step gives up after a deadline, so that a server
// that hangs fails the test instead of holding it up. Steps after a failed connect report the
// connect error.
class TimedConnection {
 public:
  TimedConnection(std::uint16_t port, std::chrono::milliseconds deadline)
      : deadline_(deadline), stream_(io_) {
    const tcp::endpoint server(asio::ip::address_v4::loopback(), port);
    connect_error_ =
        run_for(deadline_, [&](auto handler) { stream_.async_connect(server, handler); });
    beast::error_code ignored;
    if (!connect_error_) stream_.socket().set_option(tcp::no_delay(true), ignored);
  }

  beast::error_code send(std::string_view bytes) {
    if (connect_error_) return connect_error_;
    return run_for(deadline_, [&](auto handler) {
      asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()), handler);
    });
  }

  // One byte at a time with a pause after each, as over a slow link.
  beast::error_code send_slowly(std::string_view bytes, std::chrono::milliseconds pause) {
    for (const char& byte : bytes) {
      if (const beast::error_code error = send(std::string_view(&byte, 1))) return error;
      std::this_thread::sleep_for(pause);
    }
    return {};
  }

  // Tells the server that nothing more will come; its answers can still be read.
  void stop_sending() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  // Ends the connection at once with a reset, as a client that crashed would.
  void reset() {
    beast::error_code ignored;
    stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    stream_.socket().close(ignored);
  }

  TimedAnswer receive() {
    TimedAnswer answer;
    if (connect_error_) {
      answer.error = connect_error_;
      return answer;
    }
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    answer.error = run_for(
        deadline_, [&](auto handler) { http::async_read(stream_, buffer_, parser, handler); });
    if (answer.error) return answer;
    const auto& message = parser.get();
    answer.status = message.result_int();
    answer.content_type = std::string(message[http::field::content_type]);
    answer.body = message.body();
    return answer;
  }

  // How the connection ended while waiting up to `wait` for the server to close it: "closed"
  // when it did, having sent nothing further.
  std::string await_close(std::chrono::milliseconds wait) {
    if (connect_error_) return connect_error_.message();
    if (buffer_.size() > 0) return "further bytes: " + beast::buffers_to_string(buffer_.data());
    char byte;
    const beast::error_code error = run_for(
        wait, [&](auto handler) { stream_.async_read_some(asio::buffer(&byte, 1), handler); });
    if (error == asio::error::eof || error == asio::error::connection_reset) return "closed";
    if (error == beast::error::timeout)
      return "still open after " + std::to_string(wait.count()) + " ms";
    if (error) return error.message();
    return "further bytes after the answer";
  }

 private:
  // Runs one asynchronous step to its end or to the deadline, whichever comes first.
  template <class Start>
  beast::error_code run_for(std::chrono::milliseconds limit, Start start) {
    beast::error_code result;
    stream_.expires_after(limit);
    start([&result](beast::error_code error, auto&&...) { result = error; });
    io_.restart();
    io_.run();
    return result;
  }

  const std::chrono::milliseconds deadline_;
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  beast::error_code connect_error_;
};

}  // namespace velto::testing
