#pragma once

#include <string>
#include <vector>

#include "launch/process.hpp"
#include "support/result.hpp"

namespace velto::launch {

inline constexpr const char* kEditorPathPlaceholder = "{path}";

// `args` with every "{path}" replaced by `path` as plain text: no quoting, no escaping, and a
// path that itself reads "{path}" is not replaced again. An argument that is "{path}" alone
// gets a path beginning with "-" as "./" + path (".\" on Windows), so it cannot read as an
// option.
std::vector<std::string> editor_arguments(const std::vector<std::string>& args,
                                          const std::string& path);

// Starts the editor `command` (unchanged, surrounding blanks included) on the project folder.
// Errors: "编辑器命令为空"; "无法启动编辑器: " + the reason the process could not be created.
Status open_in_editor(const std::string& command, const std::vector<std::string>& args,
                      const std::string& path, const ProcessStarter& start = start_detached);

}  // namespace velto::launch
