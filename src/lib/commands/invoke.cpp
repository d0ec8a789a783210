/*
 * Parses the argument text, passes it to the standard command table and turns the outcome into
 * printed text and an exit code.
 */
#include "commands/invoke.hpp"

#include <ostream>

#include "json/value.hpp"

namespace velto {

int invoke_command(CommandContext& context, std::string_view name,
                   std::optional<std::string_view> arguments_text, std::ostream& out,
                   std::ostream& err) {
  // With no text given, the empty object lets commands without arguments run, while typed_command
  // rejects the first missing one.
  nlohmann::json arguments = nlohmann::json::object();
  if (arguments_text) {
    auto parsed = json::parse_value(*arguments_text);
    if (!parsed) {
      err << "命令参数不是有效的 JSON: " << parsed.error() << '\n';
      return 1;
    }
    arguments = std::move(parsed.value());
  }
  const CommandResult result = CommandTable::standard().call(context, name, arguments);
  if (!result) {
    err << result.error() << '\n';
    return 1;
  }
  // A caller that reads the answer must not take a lost one for success.
  out << result.value().text << '\n' << std::flush;
  // The flush comes before this check because buffered text may fail to be written only then.
  if (!out) {
    err << "velto: cannot write the result to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace velto
