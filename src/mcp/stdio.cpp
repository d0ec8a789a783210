#include "mcp/stdio.hpp"

#include <memory>
#include <mutex>

#include "json/value.hpp"
#include "json/writer.hpp"
#include "mcp/message_check.hpp"
#include "mcp/resource_watch.hpp"
#include "mcp/rpc.hpp"
#include "mcp/tool_table.hpp"
#include "support/utf8.hpp"

namespace velto::mcp {
namespace {

// Clients may end their lines with CR LF or leave an empty line between messages; neither is a
// message of its own.
bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string parse_error(std::string_view message) {
  return json::write_compact(rpc_error(nullptr, kParseError, message));
}

}  // namespace

std::optional<std::string> answer_stdio_line(Host& host, std::string_view line,
                                             ResourceInterest& interest) {
  if (is_blank(line)) return std::nullopt;
  if (!is_valid_utf8(line)) return parse_error("stream did not contain valid UTF-8");
  auto request = json::parse_value(line);
  if (!request) return parse_error(request.error());
  if (auto invalid = invalid_message_answer(request.value())) return invalid;
  if (!request->contains("id")) return std::nullopt;
  return answer_rpc(host, request.value(), &interest);
}

void serve_stdio(Host& host, std::istream& in, std::ostream& out) {
  // The answers and the watch's notifications share the output; each line goes out whole.
  std::mutex output;
  ResourceInterest interest;
  const auto write_line = [&out](const std::string& line) {
    // Compact JSON escapes every line break inside strings, so one message is one line. The
    // client waits for it: flush at once.
    out << line << '\n' << std::flush;
  };
  // Without a watch (no folder to watch) the client is served all the same, without news.
  auto watch = ResourceWatch::start(host, [&](const ResourceChange& change) {
    const std::lock_guard lock(output);
    for (const std::string& message : notifications_for(interest, change))
      write_line(message);
  });
  std::string line;
  while (std::getline(in, line)) {
    const std::lock_guard lock(output);
    const auto answer = answer_stdio_line(host, line, interest);
    if (answer) write_line(*answer);
  }
  // The watch stops before the output and the interest it writes from go away.
  if (watch) watch.value().reset();
}

}  // namespace velto::mcp
