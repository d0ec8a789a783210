#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace velto::json {

// One plain JSON value from a whole text: nesting deeper than 127 levels is refused, a key
// given twice keeps its last value, numbers keep their integer or floating kind. Bytes that
// were not checked as UTF-8 beforehand are checked inside strings.
Result<nlohmann::json> parse_value(std::string_view text);

}  // namespace velto::json
