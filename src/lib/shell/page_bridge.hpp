#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_table.hpp"

namespace velto::shell {

// The answer to a message that is not a JSON object, whatever the page sent.
inline constexpr std::string_view kMalformedPageMessage = "窗口消息格式不正确";
// Begins the answer to a request whose handling threw; the exception's text follows.
inline constexpr std::string_view kUnhandledPageRequest = "窗口无法处理这个请求: ";

// One pending answer to the page: its promise is settled with JSON text or rejected with a
// message. Answered at most once; dropping it unanswered rejects the promise, so a request that
// is lost on the way (a dialog closed with its window, a handler that forgot) never leaves the
// page waiting.
class PageReply {
 public:
  // Carries the answer to the page; called exactly once.
  using Send = std::function<void(const CommandResult& answer)>;

  explicit PageReply(Send send) : send_(std::move(send)) {}
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void answer_json(std::string json_text) { answer(JsonText{std::move(json_text)}); }
  void answer_error(std::string message) { answer(fail(std::move(message))); }
  void answer(const CommandResult& result);

 private:
  Send send_;
  bool answered_ = false;
};

// What the page may ask of the window: each message is a JSON object whose "op" names the
// operation; the operation's handler answers it, now or later, through the reply.
class PageOperations {
 public:
  using Handler =
      std::function<void(const nlohmann::json& message, std::shared_ptr<PageReply> reply)>;

  void add(std::string operation, Handler handler);
  // Never throws: the page's request arrives from WebKit's C code, so every failure, a
  // handler's exception included, is answered to the page instead.
  void dispatch(std::string_view message_text, std::shared_ptr<PageReply> reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

// `text` as a JSON string, the form a text answer takes.
std::string quoted(std::string_view text);

// The text member `key` of a message, or empty when it is missing or not text.
std::string string_member(const nlohmann::json& object, const char* key);

}  // namespace velto::shell
