/*
 * Turns doubles into text in two styles, one for JSON output and one for messages. Both deal with
 * non-finite values and zero first, then take the shortest digits and a decimal point position
 * from decompose and differ only in how they lay these out.
 */
#include "json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace velto::json {
namespace {

// The shortest decimal digits of a finite, non-zero magnitude and the exponent that places
// them: value = 0.DIGITS * 10^point.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// Takes apart the shortest scientific form: 1234.5 prints as 1.2345e+03, which gives digits 12345
// and point 4, one more than the exponent because the point moves in front of the first digit.
Decimal decompose(double value) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  Decimal decimal;
  if (!text.empty() && text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits += c;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
    decimal.digits.pop_back();
  decimal.point = exponent + 1;
  return decimal;
}

}  // namespace

std::string float_json_text(double value) {
  // JSON has no notation for NaN or the infinities.
  if (!std::isfinite(value)) return "null";
  // Negative zero compares equal to 0, so its sign has to come from signbit.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const Decimal d = decompose(value);
  const int length = static_cast<int>(d.digits.size());
  const int point = d.point;
  std::string out = d.negative ? "-" : "";
  // Whole numbers: 100 has digits 1 and point 3, so two zeros and ".0" follow. The limit of 16
  // makes 1e15 the last power of ten written out; 1e16 gets an exponent.
  if (length <= point && point <= 16) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    out += d.digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    // Here 0.0001 has point -3 and gets three zeros after "0."; 1e-6 has point -5 and falls
    // through to the exponent form.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (length > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

std::string float_plain_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  const Decimal d = decompose(value);
  const int length = static_cast<int>(d.digits.size());
  std::string out = d.negative ? "-" : "";
  // No upper limit here: 1e300 is written as 1 and 300 zeros.
  if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
  } else if (d.point > 0) {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  }
  return out;
}

}  // namespace velto::json
