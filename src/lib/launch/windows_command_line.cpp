/*
 * Builds and adjusts command-line text, and lists the places a program may be found, without
 * touching the system. start_detached searches for a bare name first, then joins program and
 * arguments into one line, and adds cmd.exe's escapes last, because they depend on where the
 * finished line's quotes fall. Nothing here checks that a candidate exists; find_program does
 * that, in the order given.
 */
#include "launch/windows_command_line.hpp"

#include "support/ascii_case.hpp"

namespace velto::launch {
namespace {

void append_quoted_argument(std::string& line, const std::string& argument) {
  // An empty argument must take the quoted path and become "", or the child would not see it at
  // all.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  // The loop has no end condition because the end is tested after a run of backslashes is counted:
  // how they are written depends on what follows them.
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i == argument.size()) {
      // Doubled so that the closing quote stays a quote.
      line.append(backslashes * 2, '\\');
      break;
    }
    if (argument[i] == '"') {
      // Twice the run plus one: the pairs read back as the backslashes, and the odd one makes the
      // quote literal. For a\"b the run is 1, so three backslashes come before the quote.
      line.append(backslashes * 2 + 1, '\\');
      line += '"';
    } else {
      line.append(backslashes, '\\');
      line += argument[i];
    }
  }
  line += '"';
}

}  // namespace

std::string windows_command_line(const std::string& program,
                                 const std::vector<std::string>& arguments) {
  // The program name is read up to the closing quote with no escapes; file names cannot hold a
  // quote, which the caller rejects.
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    append_quoted_argument(line, argument);
  }
  return line;
}

bool is_command_prompt(std::string_view program) {
  const std::size_t slash = program.find_last_of("\\/:");
  const std::string_view name =
      slash == std::string_view::npos ? program : program.substr(slash + 1);
  return equal_ignoring_ascii_case(name, "cmd.exe") || equal_ignoring_ascii_case(name, "cmd");
}

std::string command_prompt_command_line(std::string_view line) {
  std::string escaped;
  escaped.reserve(line.size());
  bool quoted = false;
  for (const char c : line) {
    // Toggled before the test below, for escaped quotes too. The argument "&x arrives here as
    // "\"&x"; its second quote closes the stretch, so the & becomes ^&.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^')) escaped += '^';
    escaped += c;
  }
  return escaped;
}

bool is_bare_windows_name(std::string_view program) {
  return program.find_first_of("\\/:") == std::string_view::npos;
}

std::vector<std::string> windows_search_folders(const std::string& application_folder,
                                                const std::string& system_folder,
                                                const std::string& windows_folder,
                                                std::string_view path_value) {
  std::vector<std::string> folders;
  for (const std::string& folder : {application_folder, system_folder, windows_folder}) {
    if (!folder.empty()) folders.push_back(folder);
  }
  while (!path_value.empty()) {
    const std::size_t end = path_value.find(';');
    std::string_view entry = path_value.substr(0, end);
    path_value = end == std::string_view::npos ? std::string_view() : path_value.substr(end + 1);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    // Tested after the quotes are removed, so an entry of just "" is dropped as well.
    if (!entry.empty()) folders.emplace_back(entry);
  }
  return folders;
}

std::vector<std::string> windows_program_candidates(const std::string& program,
                                                    const std::vector<std::string>& folders) {
  const std::string name = program.find('.') == std::string::npos ? program + ".exe" : program;
  std::vector<std::string> candidates;
  for (const std::string& folder : folders) {
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    candidates.push_back(folder + (separated ? "" : "\\") + name);
  }
  return candidates;
}

}  // namespace velto::launch
