#pragma once

#include <string_view>

namespace velto::launch {

// Whether a terminal's stored `kind` names `name`: blanks around it are ignored and ASCII
// letters compare in any case ("  PowerShell" is "powershell"; "ｐowershell" is not).
bool terminal_kind_is(std::string_view kind, std::string_view name);

}  // namespace velto::launch
