#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// An environment variable as UTF-8 text; none when it is unset or not valid Unicode.
std::optional<std::string> environment_text(std::string_view name);

}  // namespace velto
