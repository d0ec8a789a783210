// Sends one JSON-RPC request over and over on N kept-alive connections to a loopback server and
// prints throughput and latency as one JSON line:
//   agent_load PORT CONNECTIONS SECONDS BODY-FILE
// Every connection sends its next request as soon as the answer to the last one is complete.
// The first half second is a warm-up and is not counted.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Totals {
  Clock::time_point count_from;
  Clock::time_point stop_at;
  std::vector<std::uint32_t> latencies_us;
  std::uint64_t errors = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::io_context& io, const std::string& request, Totals& totals)
      : socket_(io), request_(request), totals_(totals) {
    // Beast reads as much as the buffer has room for, at least 512 bytes: a buffer that never
    // grows (the parser empties it) would read a large answer 512 bytes at a time and measure
    // this program's system calls instead of the server.
    buffer_.reserve(64 * 1024);
  }

  void start(const tcp::endpoint& server) {
    socket_.async_connect(server, [self = shared_from_this()](beast::error_code error) {
      if (error) {
        ++self->totals_.errors;
        return;
      }
      socket_option(self->socket_);
      self->send();
    });
  }

 private:
  static void socket_option(tcp::socket& socket) { socket.set_option(tcp::no_delay(true)); }

  void send() {
    sent_at_ = Clock::now();
    if (sent_at_ >= totals_.stop_at) return;
    asio::async_write(socket_, asio::buffer(request_),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) {
                          ++self->totals_.errors;
                          return;
                        }
                        self->receive();
                      });
  }

  void receive() {
    parser_.emplace();
    parser_->body_limit(64 * 1024 * 1024);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->on_response(error);
                     });
  }

  void on_response(beast::error_code error) {
    const auto now = Clock::now();
    if (error || parser_->get().result_int() != 200 ||
        parser_->get().body().find("\"result\"") == std::string::npos) {
      ++totals_.errors;
      if (error) return;
    } else if (sent_at_ >= totals_.count_from) {
      totals_.latencies_us.push_back(static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(now - sent_at_).count()));
    }
    if (!parser_->get().keep_alive()) {
      ++totals_.errors;  // a server that closes kept-alive connections is not measured fairly
      return;
    }
    send();
  }

  tcp::socket socket_;
  const std::string& request_;
  Totals& totals_;
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  Clock::time_point sent_at_;
};

std::uint32_t percentile(const std::vector<std::uint32_t>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: agent_load PORT CONNECTIONS SECONDS BODY-FILE\n";
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const int connections = std::stoi(argv[2]);
  const double seconds = std::stod(argv[3]);
  std::ifstream body_file(argv[4], std::ios::binary);
  std::stringstream body;
  body << body_file.rdbuf();

  // Only the loopback interface is ever targeted.
  const tcp::endpoint server(asio::ip::address_v4::loopback(), port);
  const std::string request =
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n"
      "MCP-Protocol-Version: 2025-06-18\r\nContent-Length: " +
      std::to_string(body.str().size()) + "\r\n\r\n" + body.str();

  asio::io_context io(1);
  Totals totals;
  const auto begin = Clock::now();
  totals.count_from = begin + std::chrono::milliseconds(500);
  totals.stop_at = totals.count_from + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (int i = 0; i < connections; ++i) {
    std::make_shared<Connection>(io, request, totals)->start(server);
  }
  io.run();

  std::vector<std::uint32_t> sorted = totals.latencies_us;
  std::sort(sorted.begin(), sorted.end());
  const double counted_seconds =
      std::chrono::duration<double>(totals.stop_at - totals.count_from).count();
  std::cout << "{\"requests\":" << sorted.size() << ",\"errors\":" << totals.errors
            << ",\"seconds\":" << counted_seconds
            << ",\"rps\":" << static_cast<double>(sorted.size()) / counted_seconds
            << ",\"p50_us\":" << percentile(sorted, 0.50)
            << ",\"p99_us\":" << percentile(sorted, 0.99) << "}\n";
  return totals.errors == 0 ? 0 : 1;
}
