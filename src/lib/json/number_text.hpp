#pragma once

#include <string>

namespace velto::json {

// A double as JSON output writes it: the shortest digits that read back to the same value,
// with ".0" on whole numbers and an exponent only for very large or very small magnitudes
// (100.0, 0.0001, 1e-7, 1.5e300).
std::string float_json_text(double value);

// A double as it is named in reader messages: the shortest digits, never an exponent, and no
// ".0" on whole numbers (-1500, 1.25, 0.0000001).
std::string float_plain_text(double value);

}  // namespace velto::json
