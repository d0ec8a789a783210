#include "mcp/stdio.hpp"

#include "json/value.hpp"
#include "json/writer.hpp"
#include "mcp/rpc.hpp"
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

std::optional<std::string> answer_stdio_line(Host& host, std::string_view line) {
  if (is_blank(line)) return std::nullopt;
  if (!is_valid_utf8(line)) return parse_error("stream did not contain valid UTF-8");
  auto request = json::parse_value(line);
  if (!request) return parse_error(request.error());
  if (!request->is_object() || !request->contains("id")) return std::nullopt;
  return answer_rpc(host, request.value());
}

void serve_stdio(Host& host, std::istream& in, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    const auto answer = answer_stdio_line(host, line);
    // Compact JSON escapes every line break inside strings, so one answer is one line. The
    // client waits for it: flush at once.
    if (answer) out << *answer << '\n' << std::flush;
  }
}

}  // namespace velto::mcp
