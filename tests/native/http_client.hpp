/*
 * Gives the tests a blocking HTTP client over one loopback connection, plus helpers that build
 * requests as plain text. A test normally passes the text from post or get to exchange, which
 * sends it and parses one whole response into a Reply. For streams that do not end, or to look at
 * the bytes themselves, it sends first and then uses the raw reads. The connection stays open
 * between calls, so several exchanges can follow each other on it.
 */
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace velto::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Headers = std::vector<std::pair<std::string, std::string>>;

// A status of 0 means that no response could be read.
struct Reply {
  unsigned status = 0;
  Headers headers;
  std::string body;
};

// A client connection that speaks raw bytes and reads whole responses.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(io_) {
    // Throws when nothing listens on the port, which ends the test there.
    socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  }

  void send(std::string_view bytes) {
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
  }

  Reply receive() {
    http::response_parser<http::string_body> parser;
    // Set well above Beast's default limit for responses, so that a large body does not fail the
    // read.
    parser.body_limit(64 * 1024 * 1024);
    beast::error_code error;
    // Bytes read past the end of this response stay in buffer_ for the next receive, so the buffer
    // must live as long as the connection.
    http::read(socket_, buffer_, parser, error);
    Reply reply;
    if (error) {
      // Marks the test as failed but lets it go on, so the caller still gets an empty Reply to
      // compare.
      ADD_FAILURE() << "no response: " << error.message();
      return reply;
    }
    reply.status = parser.get().result_int();
    for (const auto& field : parser.get()) {
      reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    reply.body = parser.get().body();
    return reply;
  }

  Reply exchange(std::string_view request) {
    send(request);
    return receive();
  }

  // True when the server has closed the connection (reads end without data).
  bool closed_by_server() {
    char byte;
    beast::error_code error;
    // Blocks until a byte or the end arrives. A byte that does arrive is consumed and the answer
    // is false.
    socket_.read_some(asio::buffer(&byte, 1), error);
    return error == asio::error::eof || error == asio::error::connection_reset;
  }

  // The raw bytes that arrive until `wanted` is among them or `limit` has passed, with what the
  // reads before had left over: for streams that never end.
  std::string read_until_text(std::string_view wanted, std::chrono::milliseconds limit) {
    // One deadline for the whole call: each further read gets just the time that is left, so a
    // slow trickle of data cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<char, 4096> chunk;
    while (pending_.find(wanted) == std::string::npos) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      bool done = false;
      beast::error_code error;
      std::size_t size = 0;
      socket_.async_read_some(asio::buffer(chunk), [&](beast::error_code e, std::size_t n) {
        error = e;
        size = n;
        done = true;
      });
      // An io_context that ran out of work counts as stopped, and without restart the next run_for
      // would return at once.
      io_.restart();
      io_.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(left));
      if (!done) {
        // The handler writes to local variables by reference, so after the cancel it must still be
        // run before they go out of scope.
        socket_.cancel();
        io_.restart();
        io_.run();
        break;
      }
      if (error) break;
      pending_.append(chunk.data(), size);
    }
    return std::exchange(pending_, std::string());
  }

  std::string read_until_blank_line() {
    asio::streambuf data;
    const std::size_t size = asio::read_until(socket_, data, "\r\n\r\n");
    // read_until may have read beyond the blank line, so the text is cut at the size it reports,
    // which includes the blank line.
    std::string text(asio::buffers_begin(data.data()), asio::buffers_begin(data.data()) + size);
    return text;
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::string pending_;
};

// The extra headers are inserted as they are, so each must end with its own "\r\n". Content-Length
// counts bytes, not characters.
inline std::string post(std::string_view target, std::string_view body,
                        std::string_view headers = "") {
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(headers) +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

inline std::string get(std::string_view target, std::string_view headers = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n" + std::string(headers) +
         "\r\n";
}

}  // namespace velto::testing
