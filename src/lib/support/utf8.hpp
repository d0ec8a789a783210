#pragma once

#include <string_view>

namespace velto {

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace velto
