#include "mcp/server.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "mcp/http.hpp"
#include "support/os_error.hpp"

namespace velto::mcp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

McpState listening_state(std::uint16_t port) {
  return McpState{"VELTO MCP",
                  true,
                  "localhost:" + std::to_string(port),
                  mcp_url(port),
                  mcp_client_config(port),
                  std::nullopt};
}

std::string error_text(const beast::error_code& error) {
  return os_error_text(std::error_code(error.value(), std::system_category()));
}

}  // namespace

struct McpServer::Impl {
  Impl(Host& host, SharedMcpState& state, std::vector<std::uint16_t> ports, ServerLimits limits)
      : host(host), state(state), ports(std::move(ports)), limits(limits) {}

  void accept();
  void connection_closed();
  // Requests are handled one after another: a session whose request is read waits here.
  void take_turn(std::function<void()> work);
  void end_turn();

  Host& host;
  SharedMcpState& state;
  const std::vector<std::uint16_t> ports;
  const ServerLimits limits;

  // Declared first so that it outlives the I/O objects below.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_retry{io};
  std::optional<asio::signal_set> signals;
  std::uint16_t port = 0;
  std::size_t connections = 0;
  bool accepting = false;
  bool busy = false;
  std::deque<std::function<void()>> waiting;
};

namespace {

// One client connection: reads its requests, waits for the server's turn, writes the answers.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(McpServer::Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {}

  void start() { read_header(); }

 private:
  void read_header() {
    parser_.emplace();
    // The limit applies once the request is known to need its body (read_body).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    early_answer_.reset();
    body_.reset();
    stream_.expires_after(server_.limits.idle_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->on_header(error);
                            });
  }

  void on_header(beast::error_code error) {
    if (error) return close();  // the client left, went quiet, or sent no HTTP
    const auto& message = parser_->get();
    HttpRequest request{std::string(message.method_string()), std::string(message.target()), {}};
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    keep_alive_ = message.keep_alive();
    version_ = message.version();
    head_ = message.method() == http::verb::head;
    early_answer_ = answer_before_body(request, server_.port);
    if (early_answer_) {
      // A body nobody reads cannot be skipped reliably: answer, then end the connection.
      if (!parser_->is_done()) keep_alive_ = false;
      return wait_for_turn();
    }
    // A declared length over the limit is refused before the client is invited to send it.
    if (parser_->content_length().value_or(0) > server_.limits.body_limit) {
      return on_body(http::error::body_limit);
    }
    if (beast::iequals(message[http::field::expect], "100-continue")) {
      interim_.emplace(http::status::continue_, version_);
      stream_.expires_after(server_.limits.idle_timeout);
      http::async_write(stream_, *interim_,
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return self->close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  void read_body() {
    parser_->body_limit(server_.limits.body_limit);  // a chunked body is counted as it arrives
    stream_.expires_after(server_.limits.idle_timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->on_body(error);
                     });
  }

  void on_body(beast::error_code error) {
    if (error) {
      // The parser cannot go on after a failed body: answer, then end the connection.
      body_.emplace(fail(error.message()));
      keep_alive_ = false;
    } else {
      body_.emplace(std::move(parser_->get().body()));
    }
    wait_for_turn();
  }

  void wait_for_turn() {
    server_.take_turn([self = shared_from_this()] { self->answer(); });
  }

  void answer() {
    HttpResponse answer;
    try {
      answer = early_answer_ ? *early_answer_ : answer_rpc_body(*body_, server_.host);
    } catch (const std::exception&) {
      // Nothing a client sends should get here; if it does, the server keeps serving.
      server_.end_turn();
      return close();
    }
    response_.emplace(static_cast<http::status>(answer.status), version_);
    response_->set(http::field::content_type, answer.content_type);
    for (const auto& [name, value] : cors_headers())
      response_->set(beast::string_view(name.data(), name.size()),
                     beast::string_view(value.data(), value.size()));
    response_->keep_alive(keep_alive_);
    // The client reads no body after the headers of a HEAD answer: bytes sent anyway would be
    // taken for the start of its next answer on the same connection. No length is sent either,
    // as the length of the GET answer to the same path is not known here.
    if (head_) answer.body.clear();
    response_->body() = std::move(answer.body);
    // A 204 answer has no body and says nothing about its length.
    if (answer.status != 204 && !head_) response_->prepare_payload();
    stream_.expires_after(server_.limits.idle_timeout);
    http::async_write(stream_, *response_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->server_.end_turn();
                        if (error || !self->keep_alive_) return self->close();
                        self->read_header();
                      });
  }

  // Closing with unread bytes from the client would reset the connection and could destroy the
  // answer in flight, so the rest is read and dropped for a moment first.
  void close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(1));
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(discarded_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (!error) return self->drain();
                              self->stream_.close();
                              self->server_.connection_closed();
                            });
  }

  McpServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<HttpResponse> early_answer_;
  std::optional<BodyResult> body_;
  std::optional<http::response<http::empty_body>> interim_;
  std::optional<http::response<http::string_body>> response_;
  std::array<char, 4096> discarded_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool closed_ = false;
};

}  // namespace

void McpServer::Impl::accept() {
  if (accepting || !acceptor.is_open() || connections >= limits.max_connections) return;
  accepting = true;
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    accepting = false;
    if (error == asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors or similar: try again shortly instead of spinning.
      accept_retry.expires_after(std::chrono::milliseconds(100));
      accept_retry.async_wait([this](beast::error_code waited) {
        if (!waited) accept();
      });
      return;
    }
    ++connections;
    // Answers go out whole at once; waiting for the client's acknowledgement of the previous
    // segment (Nagle) only delays the tail of a large answer.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(*this, std::move(socket))->start();
    accept();
  });
}

void McpServer::Impl::connection_closed() {
  --connections;
  accept();
}

void McpServer::Impl::take_turn(std::function<void()> work) {
  if (busy) {
    waiting.push_back(std::move(work));
    return;
  }
  busy = true;
  work();
}

void McpServer::Impl::end_turn() {
  if (waiting.empty()) {
    busy = false;
    return;
  }
  asio::post(io, std::move(waiting.front()));
  waiting.pop_front();
}

McpServer::McpServer(Host& host, SharedMcpState& state, std::vector<std::uint16_t> ports,
                     ServerLimits limits)
    : impl_(std::make_unique<Impl>(host, state, std::move(ports), limits)) {}

McpServer::~McpServer() = default;

bool McpServer::listen() {
  Impl& server = *impl_;
  std::string last_error = "no port to listen on";
  for (const std::uint16_t candidate : server.ports) {
    beast::error_code error;
    server.acceptor.close(error);
    server.acceptor.open(tcp::v4(), error);
#ifndef _WIN32
    // Lets a restarted server take its port back while old connections linger in TIME_WAIT.
    // (On Windows the same option would let two servers share the port.)
    if (!error) server.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    if (!error)
      server.acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), candidate), error);
    if (!error) server.acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
      last_error = error_text(error);
      continue;
    }
    server.port = server.acceptor.local_endpoint(error).port();
    server.state.replace(listening_state(server.port));
    return true;
  }
  beast::error_code ignored;
  server.acceptor.close(ignored);
  McpState failed = default_mcp_state();
  failed.error = last_error;
  server.state.replace(std::move(failed));
  return false;
}

std::uint16_t McpServer::port() const {
  return impl_->port;
}

void McpServer::stop_on_termination_signals() {
  Impl& server = *impl_;
  server.signals.emplace(server.io, SIGINT, SIGTERM);
  server.signals->async_wait([&server](beast::error_code error, int) {
    if (!error) server.io.stop();
  });
}

void McpServer::run() {
  impl_->accept();
  for (;;) {
    try {
      impl_->io.run();
      return;
    } catch (const std::exception&) {
      // A handler failed; the other connections are still served.
    }
  }
}

void McpServer::stop() {
  impl_->io.stop();
}

void start_mcp_server(std::shared_ptr<Host> host, std::shared_ptr<SharedMcpState> state,
                      std::vector<std::uint16_t> ports) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  try {
    std::thread([host, state, ports = std::move(ports)] {
      McpServer server(*host, *state, ports);
      if (!server.listen()) {
        started = false;
        return;
      }
      server.run();
    }).detach();
  } catch (const std::system_error& error) {
    McpState failed = default_mcp_state();
    failed.error = os_error_text(error.code());
    state->replace(std::move(failed));
    started = false;
  }
}

}  // namespace velto::mcp
