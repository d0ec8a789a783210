/*
 * Fills argument templates with a folder path and hands the result to a process starter as
 * separate arguments, turning a blank command or a failed start into an error Status.
 */
#include "launch/editor.hpp"

#include <string_view>

#include "support/white_space.hpp"

namespace velto::launch {

namespace {

// A folder whose name begins with "-", passed alone, reads to the editor as an option
// ("--install-extension=…"): written relative to the current folder it stays a folder.
std::string folder_argument(const std::string& path) {
  if (!path.starts_with('-')) return path;
#ifdef _WIN32
  return ".\\" + path;
#else
  return "./" + path;
#endif
}

}  // namespace

std::vector<std::string> editor_arguments(const std::vector<std::string>& args,
                                          const std::string& path) {
  const std::string_view placeholder = kEditorPathPlaceholder;
  std::vector<std::string> filled;
  filled.reserve(args.size());
  for (const std::string& argument : args) {
    if (argument == placeholder) {
      filled.push_back(folder_argument(path));
      continue;
    }
    std::string text;
    std::size_t from = 0;
    // The search runs over the template, not over the text being built, so an inserted path is not
    // scanned. For "--dir={path}" and "/a", at is 6, "--dir=" and "/a" are appended, and from
    // becomes 12.
    for (std::size_t at; (at = argument.find(placeholder, from)) != std::string::npos;
         from = at + placeholder.size()) {
      text.append(argument, from, at - from);
      text += path;
    }
    // Copies the tail; an argument without a placeholder gets here with from still 0 and is copied
    // whole.
    text.append(argument, from);
    filled.push_back(std::move(text));
  }
  return filled;
}

Status open_in_editor(const std::string& command, const std::vector<std::string>& args,
                      const std::string& path, const ProcessStarter& start) {
  if (is_blank(command)) return fail("编辑器命令为空");
  const StartResult started = start(command, editor_arguments(args, path));
  if (!started.ok()) return fail("无法启动编辑器: " + started.message);
  return {};
}

}  // namespace velto::launch
