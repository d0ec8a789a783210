// The Windows command-line builder against the rules the child splits it by: for any program
// name (no quote: process creation refuses those) and any arguments, the child gets back exactly
// the list. The input is the program and the arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "launch/windows_command_line.hpp"

namespace {

using Strings = std::vector<std::string>;

// What "" inside quotes means. The C runtime since 2008 (msvcr90 on, the Universal CRT) reads it
// as a literal quote and stays inside quotes; the older msvcrt and CommandLineToArgvW read a
// literal quote and leave quoting. A command line that both read alike is safe for every child.
enum class DoubledQuote { StaysQuoted, EndsQuoting };

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The C runtime's parse_cmdline. The program name: quotes toggle quoting and are dropped, there
// are no escapes, and a blank or tab outside quotes ends it. Then arguments, separated by blanks
// and tabs outside quotes: 2n backslashes before a quote give n backslashes and the quote toggles
// quoting (or, as `rule` says, gives a literal quote when a second quote follows inside quotes);
// 2n+1 backslashes before a quote give n backslashes and a literal quote; other backslashes are
// literal. Only ASCII bytes have a meaning here, so UTF-8 splits as its UTF-16 form would.
Strings split_command_line(std::string_view line, DoubledQuote rule) {
  Strings parts;
  std::size_t i = 0;
  std::string program;
  bool quoted = false;
  for (; i < line.size() && (quoted || !is_blank(line[i])); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  parts.push_back(program);
  for (;;) {
    while (i < line.size() && is_blank(line[i]))
      ++i;
    if (i == line.size()) break;
    std::string argument;
    quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i == line.size() || line[i] != '"') {
        argument.append(backslashes, '\\');
        if (backslashes == 0) argument += line[i++];
        continue;
      }
      argument.append(backslashes / 2, '\\');
      ++i;  // the quote
      if (backslashes % 2 == 1) {
        argument += '"';
      } else if (quoted && i < line.size() && line[i] == '"') {
        argument += '"';
        ++i;
        quoted = rule == DoubledQuote::StaysQuoted;
      } else {
        quoted = !quoted;
      }
    }
    parts.push_back(argument);
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Strings pieces =
      velto::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& program = pieces.front();
  if (program.find('"') != std::string::npos) return 0;
  const Strings arguments(pieces.begin() + 1, pieces.end());

  const std::string line = velto::launch::windows_command_line(program, arguments);
  velto::fuzz::require(split_command_line(line, DoubledQuote::StaysQuoted) == pieces,
                       "the C runtime splits the command line into the program and arguments");
  velto::fuzz::require(split_command_line(line, DoubledQuote::EndsQuoting) == pieces,
                       "CommandLineToArgvW splits the command line into the program and arguments");
  return 0;
}
