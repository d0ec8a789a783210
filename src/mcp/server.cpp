#include "mcp/server.hpp"

#include <array>
#include <atomic>
#include <charconv>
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
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "mcp/http.hpp"
#include "mcp/resource_watch.hpp"
#include "mcp/rpc.hpp"
#include "mcp/sessions.hpp"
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

// Clients that name an unknown session start a new one on this code.
constexpr int kSessionNotFound = -32001;
// A session its client has neither used nor listened on for this long is ended.
constexpr auto kSessionIdleLimit = std::chrono::minutes(30);

std::string error_text(const beast::error_code& error) {
  return os_error_text(std::error_code(error.value(), std::system_category()));
}

}  // namespace

struct McpServer::Impl {
  Impl(Host& host, SharedMcpState& state, std::vector<std::uint16_t> ports, ServerLimits limits)
      : host(host), state(state), ports(std::move(ports)), limits(limits) {}

  void accept();
  void connection_closed();
  void watch_resources();
  void expire_sessions();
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
  SessionTable sessions;
  asio::steady_timer expiry{io};
  // Declared last: it stops first, before the sessions it delivers to go away.
  std::unique_ptr<ResourceWatch> watch;
};

namespace {

// One client connection: reads its requests, waits for the server's turn, writes the answers.
// A GET that opens a session's server stream turns the connection into that stream for good.
class Connection : public EventSink, public std::enable_shared_from_this<Connection> {
 public:
  Connection(McpServer::Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {}

  void start() { read_header(); }

 private:
  void read_header() {
    parser_.emplace();
    early_answer_.reset();
    // The limit applies once the request is known to need its body (read_body).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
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
    session_id_.reset();
    if (request.target == "/mcp" && request_allowed(request)) {
      if (const auto id = header_value(request, kSessionHeader)) session_id_ = std::string(*id);
      if (request.method == "GET" && session_id_ && accepts_event_stream(request)) {
        return open_stream(request);
      }
      if (request.method == "DELETE") early_answer_ = end_session();
      // A session that ended or expired is told apart from none, so its client starts anew.
      if (request.method == "POST" && session_id_ &&
          server_.sessions.use(*session_id_, Clock::now()) == nullptr) {
        early_answer_ = session_not_found();
      }
    }
    if (!early_answer_) early_answer_ = answer_before_body(request, server_.port);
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
      answer = early_answer_ ? *early_answer_ : answer_post();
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
    for (const auto& [name, value] : answer.headers)
      response_->set(name, value);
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

  using Clock = std::chrono::steady_clock;

  HttpResponse answer_post() {
    PostSession session;
    if (session_id_) {
      // The session may have ended while the body was on its way.
      AgentSession* named = server_.sessions.use(*session_id_, Clock::now());
      if (named == nullptr) return session_not_found();
      session.interest = &named->interest;
    } else {
      session.start = [this] { return server_.sessions.create(Clock::now()); };
    }
    return answer_rpc_body(*body_, server_.host, session);
  }

  static HttpResponse session_not_found() {
    return transport_error(404, kSessionNotFound, "Session not found");
  }

  HttpResponse end_session() {
    if (!session_id_) {
      return transport_error(400, kInvalidRequest, "Mcp-Session-Id is required to end a session");
    }
    if (!server_.sessions.end(*session_id_)) return session_not_found();
    return HttpResponse{200, "text/plain", {}};
  }

  // The session's server stream: the headers now, then its events as they come, until the
  // client goes, the session ends or the server stops. It never takes the server's turn, so
  // requests on other connections go on meanwhile.
  void open_stream(const HttpRequest& request) {
    AgentSession* session = server_.sessions.use(*session_id_, Clock::now());
    if (session == nullptr) {
      early_answer_ = session_not_found();
      if (!parser_->is_done()) keep_alive_ = false;
      return wait_for_turn();
    }
    streaming_ = true;
    session->streams.push_back(weak_from_this());
    if (const auto last = header_value(request, "Last-Event-ID")) {
      std::uint64_t seen = 0;
      const auto [end, error] = std::from_chars(last->data(), last->data() + last->size(), seen);
      if (error == std::errc() && end == last->data() + last->size()) {
        for (std::string& event : session->events_after(seen))
          outgoing_.push_back(std::move(event));
      }
    }
    stream_head_.emplace(http::status::ok, version_);
    stream_head_->set(http::field::content_type, "text/event-stream");
    for (const auto& [name, value] : cors_headers())
      stream_head_->set(beast::string_view(name.data(), name.size()),
                        beast::string_view(value.data(), value.size()));
    stream_head_->set(http::field::cache_control, "no-cache");
    stream_head_->chunked(true);
    stream_head_->keep_alive(false);
    stream_serializer_.emplace(*stream_head_);
    stream_.expires_never();
    http::async_write_header(stream_, *stream_serializer_,
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                               if (error) return self->close();
                               self->watch_for_departure();
                               self->keep_stream_alive();
                               self->write_next_event();
                             });
  }

  void send(std::string event) override {
    if (closed_) return;
    outgoing_.push_back(std::move(event));
    if (stream_serializer_ && stream_serializer_->is_header_done()) write_next_event();
  }

  void end() override {
    if (closed_) return;
    outgoing_.clear();
    ending_ = true;
    // Until the headers are out, their write finishes the stream when it completes.
    if (!writing_ && stream_serializer_ && stream_serializer_->is_header_done()) finish_stream();
  }

  void write_next_event() {
    if (writing_ || closed_) return;
    if (outgoing_.empty()) {
      if (ending_) finish_stream();
      return;
    }
    writing_ = true;
    asio::async_write(stream_, http::make_chunk(asio::buffer(outgoing_.front())),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->writing_ = false;
                        self->outgoing_.pop_front();
                        if (error) return self->close();
                        self->write_next_event();
                      });
  }

  void finish_stream() {
    if (closed_) return;
    ending_ = false;
    writing_ = true;
    asio::async_write(stream_, http::make_chunk_last(),
                      [self = shared_from_this()](beast::error_code, std::size_t) {
                        self->writing_ = false;
                        self->close();
                      });
  }

  // A client that goes away says nothing on a stream it only reads: its end of the connection
  // closing is the only sign.
  void watch_for_departure() {
    stream_.async_read_some(asio::buffer(discarded_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (!error) return self->watch_for_departure();
                              self->closed_ = true;
                              self->keep_alive_timer_.cancel();
                              self->stream_.close();
                              self->server_.connection_closed();
                            });
  }

  // A comment now and then keeps proxies and idle timers from cutting a quiet stream, and
  // finds a client that vanished without closing.
  void keep_stream_alive() {
    keep_alive_timer_.expires_after(std::chrono::seconds(15));
    keep_alive_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error || self->closed_) return;
      self->send(": keep-alive\n\n");
      self->keep_stream_alive();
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
    // A stream already reads whatever the client sends, until it closes or the time is up.
    if (streaming_) {
      keep_alive_timer_.cancel();
      return;
    }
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
  std::optional<std::string> session_id_;
  std::optional<http::response<http::empty_body>> stream_head_;
  std::optional<http::response_serializer<http::empty_body>> stream_serializer_;
  std::deque<std::string> outgoing_;
  asio::steady_timer keep_alive_timer_{stream_.get_executor()};
  bool streaming_ = false;
  bool writing_ = false;
  bool ending_ = false;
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
    std::make_shared<Connection>(*this, std::move(socket))->start();
    accept();
  });
}

void McpServer::Impl::watch_resources() {
  // Without a watch the server serves all the same; its clients hear of no changes.
  auto started = ResourceWatch::start(host, [this](const ResourceChange& change) {
    asio::post(io, [this, change] { sessions.deliver(change); });
  });
  if (started) watch = std::move(started.value());
}

void McpServer::Impl::expire_sessions() {
  expiry.expires_after(std::chrono::minutes(1));
  expiry.async_wait([this](beast::error_code error) {
    if (error) return;
    sessions.expire(std::chrono::steady_clock::now(), kSessionIdleLimit);
    expire_sessions();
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
  impl_->watch_resources();
  impl_->expire_sessions();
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
