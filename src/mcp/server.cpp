#include "mcp/server.hpp"

#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "mcp/event_stream.hpp"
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
// Clients rarely end their sessions, and each initialize starts one; the table stays above the
// limit of open streams (ServerLimits), so that a session without one can always give way.
constexpr std::size_t kSessionCapacity = 256;
constexpr std::chrono::milliseconds kStreamKeepAlive{15'000};

std::string error_text(const beast::error_code& error) {
  return os_error_text(std::error_code(error.value(), std::system_category()));
}

}  // namespace

struct McpServer::Impl final : StreamOwner {
  Impl(Host& host, SharedMcpState& state, std::vector<std::uint16_t> ports, ServerLimits limits)
      : host(host),
        state(state),
        ports(std::move(ports)),
        limits(limits),
        sessions(kSessionCapacity, limits.events) {}

  void accept();
  void connection_closed();
  // A connection that opened an event stream leaves the connections' count for the streams'.
  void became_stream();
  void stream_closed() override;
  void hand_over(std::string_view session_id, std::vector<std::string> events) override;
  void watch_resources();
  void expire_sessions();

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
  std::size_t streams = 0;
  bool accepting = false;
  SessionTable sessions;
  asio::steady_timer expiry{io};
  // Handles the JSON-RPC requests and session ends one at a time, in the order they arrive, away
  // from the thread that answers everything else: a request may wait for a lock file. Joined
  // before the io context goes, as its work posts there.
  asio::thread_pool worker{1};
  // Declared last: it stops first, before the sessions it delivers to go away.
  std::unique_ptr<ResourceWatch> watch;
};

namespace {

using Clock = std::chrono::steady_clock;

HttpResponse session_not_found() {
  return transport_error(404, kSessionNotFound, "Session not found");
}

// What the worker made of a JSON-RPC POST.
struct PostOutcome {
  std::optional<HttpResponse> answer;  // none when handling it failed unexpectedly
  // The id of the session an initialize without one started; empty otherwise.
  std::string new_session;
};

// On the worker. The request works on a copy of what its session follows, put back when it is
// done, so that the server's thread is never kept from reading it for longer than that.
PostOutcome handle_post(Host& host, const BodyResult& body,
                        const std::shared_ptr<SessionInterest>& following) {
  PostOutcome outcome;
  PostSession session;
  ResourceInterest interest;
  if (following) {
    {
      const std::lock_guard lock(following->mutex);
      // Ended by a request that came before, or given way while this one waited.
      if (following->ended) {
        outcome.answer = session_not_found();
        return outcome;
      }
      interest = following->interest;
    }
    session.interest = &interest;
  } else {
    session.start = [&outcome] {
      outcome.new_session = new_session_id();
      return outcome.new_session;
    };
  }
  try {
    outcome.answer = answer_rpc_body(body, host, session);
  } catch (const std::exception&) {
    // Nothing a client sends should get here; if it does, the server keeps serving.
    return outcome;
  }
  if (following) {
    const std::lock_guard lock(following->mutex);
    following->interest = std::move(interest);
  }
  return outcome;
}

// One client connection: reads its requests and writes the answers, one request at a time. A GET
// that opens a session's server stream hands the connection over to an EventStream for good.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(McpServer::Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {}

  void start() { read_header(); }

 private:
  void read_header() {
    parser_.emplace();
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
      if (request.method == "DELETE") {
        if (!session_id_) {
          return answer_without_body(
              transport_error(400, kInvalidRequest, "Mcp-Session-Id is required to end a session"));
        }
        return end_session();
      }
    }
    if (auto answer = answer_before_body(request, server_.port)) {
      return answer_without_body(std::move(*answer));
    }
    // A session that ended or expired is told apart from none, so its client starts anew.
    if (session_id_ && server_.sessions.find(*session_id_) == nullptr) {
      return answer_without_body(session_not_found());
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
      keep_alive_ = false;
      return write_answer(answer_rpc_body(fail(error.message()), server_.host));
    }
    body_.emplace(std::move(parser_->get().body()));
    hand_to_worker();
  }

  // The request waits on the worker behind those that came before it; its outcome comes back
  // here.
  void hand_to_worker() {
    std::shared_ptr<SessionInterest> following;
    if (session_id_) {
      // The session may have ended while the body was on its way.
      const AgentSession* session = server_.sessions.use(*session_id_, Clock::now());
      if (session == nullptr) return write_answer(session_not_found());
      following = session->following;
    }
    McpServer::Impl& server = server_;
    asio::post(server.worker, [&server, self = shared_from_this(), body = std::move(*body_),
                               following = std::move(following)]() mutable {
      PostOutcome outcome = handle_post(server.host, body, following);
      asio::post(server.io, [self = std::move(self), outcome = std::move(outcome)]() mutable {
        self->take_outcome(std::move(outcome));
      });
    });
  }

  void take_outcome(PostOutcome outcome) {
    if (!outcome.answer) return close();
    HttpResponse answer = std::move(*outcome.answer);
    if (!outcome.new_session.empty()) {
      const std::string id = server_.sessions.create(Clock::now(), outcome.new_session);
      for (auto& [name, value] : answer.headers) {
        if (name == kSessionHeader) value = id;
      }
    }
    write_answer(std::move(answer));
  }

  // The session ends on the worker too, after the requests that came before, which are still
  // handled in it.
  void end_session() {
    const AgentSession* session = server_.sessions.find(*session_id_);
    if (session == nullptr) return answer_without_body(session_not_found());
    McpServer::Impl& server = server_;
    asio::post(server.worker, [&server, self = shared_from_this(),
                               following = session->following]() mutable {
      const bool ended = following->end();
      asio::post(server.io, [self = std::move(self), ended] { self->session_ended(ended); });
    });
  }

  void session_ended(bool ended) {
    // Its streams close; it may also have given way or expired meanwhile.
    server_.sessions.end(*session_id_);
    answer_without_body(ended ? HttpResponse{200, "text/plain", {}} : session_not_found());
  }

  // A body nobody reads cannot be skipped reliably: answer, then end the connection.
  void answer_without_body(HttpResponse answer) {
    if (!parser_->is_done()) keep_alive_ = false;
    write_answer(std::move(answer));
  }

  void write_answer(HttpResponse answer) {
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
                        if (error || !self->keep_alive_) return self->close();
                        self->read_header();
                      });
  }

  // The session's server stream. It never takes a turn, so requests go on meanwhile.
  void open_stream(const HttpRequest& request) {
    AgentSession* session = server_.sessions.use(*session_id_, Clock::now());
    if (session == nullptr) return answer_without_body(session_not_found());
    const ServerLimits& limits = server_.limits;
    if (session->open_streams() >= limits.max_streams_per_session) {
      return answer_without_body(request_refused(
          409, "Conflict: this session has " + std::to_string(limits.max_streams_per_session) +
                   " event streams open already; close one before opening another"));
    }
    if (server_.streams >= limits.max_streams) {
      return answer_without_body(request_refused(503, "Too many event streams are open (" +
                                                          std::to_string(limits.max_streams) +
                                                          "); try again once one has closed"));
    }
    std::vector<std::string> replay;
    if (const auto last = header_value(request, "Last-Event-ID")) {
      std::uint64_t seen = 0;
      const auto [end, error] = std::from_chars(last->data(), last->data() + last->size(), seen);
      if (error == std::errc() && end == last->data() + last->size()) {
        replay = session->events_after(seen);
      }
    }
    auto stream = std::make_shared<EventStream>(
        std::move(stream_), *session_id_,
        StreamTiming{.keep_alive = kStreamKeepAlive, .stall_limit = limits.stream_stall_limit},
        server_);
    session->streams.push_back(stream);
    server_.became_stream();
    stream->start(version_, std::move(replay));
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
  std::optional<BodyResult> body_;
  std::optional<http::response<http::empty_body>> interim_;
  std::optional<http::response<http::string_body>> response_;
  std::array<char, 4096> discarded_;
  std::optional<std::string> session_id_;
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

void McpServer::Impl::became_stream() {
  --connections;
  ++streams;
  accept();
}

void McpServer::Impl::stream_closed() {
  --streams;
}

void McpServer::Impl::hand_over(std::string_view session_id, std::vector<std::string> events) {
  sessions.hand_over(session_id, std::move(events));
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
