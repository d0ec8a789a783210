#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host.hpp"
#include "json/record.hpp"
#include "mcp/state.hpp"
#include "support/result.hpp"

namespace velto {

// A command's answer: compact JSON text ("null" when there is nothing to return).
struct JsonText {
  std::string text;
};
using CommandResult = Result<JsonText>;

// What a command may use besides its JSON arguments.
struct CommandContext {
  Host& host;
  mcp::SharedMcpState& mcp_state;
};

struct Command {
  std::string name;
  std::vector<std::string> arguments;  // in the order they are read
  // Blocking work the window runs off its main loop, answering when it is done.
  bool runs_on_worker = false;
  std::function<CommandResult(CommandContext&, const nlohmann::json& arguments)> run;
};

// The commands the page (and `velto invoke`) can call, each with its named arguments. Arguments
// are read in order before the body runs; the first one missing or of the wrong shape rejects
// the call with a message naming the command and the argument.
class CommandTable {
 public:
  static const CommandTable& standard();

  const Command* find(std::string_view name) const;
  CommandResult call(CommandContext& context, std::string_view name,
                     const nlohmann::json& arguments) const;
  const std::vector<Command>& commands() const { return commands_; }

 private:
  explicit CommandTable(std::vector<Command> commands) : commands_(std::move(commands)) {}
  std::vector<Command> commands_;
};

namespace bridge {

std::string missing_argument(std::string_view command, std::string_view argument);
std::string invalid_argument(std::string_view command, std::string_view argument,
                             std::string_view reason);

// Reads one argument by the record rules; on failure, the message for the caller.
template <class T>
Status read_argument(std::string_view command, std::string_view argument,
                     const nlohmann::json& arguments, T& out) {
  const auto found = arguments.find(std::string(argument));
  if (found == arguments.end()) return fail(missing_argument(command, argument));
  try {
    json::from_value(*found, out);
  } catch (const json::JsonError& error) {
    return fail(invalid_argument(command, argument, error.message()));
  }
  return {};
}

// A command whose body takes its arguments already read as `Args...`.
template <class... Args, class Body>
Command typed_command(std::string name, std::array<const char*, sizeof...(Args)> argument_names,
                      Body body) {
  std::vector<std::string> names(argument_names.begin(), argument_names.end());
  auto run = [name, names, body](CommandContext& context,
                                 const nlohmann::json& arguments) -> CommandResult {
    std::tuple<Args...> values;
    Status status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((status ? (status = read_argument(name, names[I], arguments, std::get<I>(values)), 0) : 0),
       ...);
    }
    (std::index_sequence_for<Args...>{});
    if (!status) return status.failure();
    return std::apply([&](auto&... value) { return body(context, value...); }, values);
  };
  return Command{std::move(name), std::move(names), false, std::move(run)};
}

inline JsonText null_text() {
  return JsonText{"null"};
}

template <class T>
JsonText compact_text(const T& value) {
  return JsonText{json::to_text(value, json::Writer::Layout::Compact)};
}

}  // namespace bridge
}  // namespace velto
