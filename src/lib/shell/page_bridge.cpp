/*
 * Routes JSON messages from the page to the handler registered under their operation name, and
 * settles each with one reply. A handler shares ownership of the reply and may keep it for later;
 * when the last holder lets go without answering, the destructor sends an error.
 */
#include "shell/page_bridge.hpp"

#include <exception>
#include <utility>

#include "json/value.hpp"
#include "json/writer.hpp"

namespace velto::shell {

PageReply::~PageReply() {
  if (!answered_) answer_error("窗口没有回答这个请求");
}

void PageReply::answer(const CommandResult& result) {
  // The flag is set before sending, so the first answer wins: if a handler answers and then
  // throws, the error from dispatch is dropped.
  if (std::exchange(answered_, true)) return;
  send_(result);
}

void PageOperations::add(std::string operation, Handler handler) {
  handlers_.insert_or_assign(std::move(operation), std::move(handler));
}

void PageOperations::dispatch(std::string_view message_text,
                              std::shared_ptr<PageReply> reply) const {
  try {
    const auto parsed = json::parse_value(message_text);
    if (!parsed || !parsed.value().is_object()) {
      reply->answer_error(std::string(kMalformedPageMessage));
      return;
    }
    const nlohmann::json& message = parsed.value();
    // A missing or non-text op becomes an empty name and is looked up like the rest.
    const std::string operation = string_member(message, "op");
    const auto handler = handlers_.find(operation);
    if (handler == handlers_.end()) {
      reply->answer_error("未知的窗口操作: " + operation);
      return;
    }
    handler->second(message, reply);
  } catch (const std::exception& error) {
    reply->answer_error(std::string(kUnhandledPageRequest) + error.what());
  }
}

std::string quoted(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

std::string string_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace velto::shell
