#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/error.hpp"

namespace velto::json {

enum class Fault {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedIdent,
  ExpectedValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterInString,
  KeyMustBeAString,
  LoneLeadingSurrogate,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

// A number as the text spelled it: unsigned and negative integers that fit 64 bits stay
// integers, everything else is a double.
struct Number {
  enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;

  std::string describe() const;  // "integer `5`", "floating point `1.25`"
  nlohmann::json to_value() const;
};

// Names a value for "invalid type" messages: `string "x"`, `map`, `boolean `true``.
std::string describe_string(std::string_view text);

// Byte-level JSON reading with exact fault positions. It is the one place that knows the
// grammar; records (json/record.hpp) and plain values build on it.
//
// Positions: "error here" names the last byte taken, "error ahead" the byte about to be taken,
// both as 1-based line and the column counted in bytes from the start of the line.
class TextReader {
 public:
  // With check_string_utf8, strings must decode to valid UTF-8 (for bytes that were not
  // validated as a whole beforehand).
  explicit TextReader(std::string_view text, bool check_string_utf8 = false)
      : text_(text), check_string_utf8_(check_string_utf8) {}

  // The next byte that is not blank, not taken; -1 at the end of the text.
  int skip_whitespace() {
    while (index_ < text_.size()) {
      const char c = text_[index_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++index_;
    }
    return -1;
  }
  void take() { ++index_; }

  [[noreturn]] void fail_here(Fault fault) const;
  [[noreturn]] void fail_ahead(Fault fault) const;
  // Gives an error that has no position yet the position the reader has reached.
  void place(JsonError& error) const;

  // Strings, after the opening quote has been taken.
  void read_string(std::string& out);
  void skip_string();

  void expect_ident(std::string_view rest);  // after the first letter has been taken
  Number read_number(bool positive);         // after a '-' has been taken for negatives

  // Reports what stands at the next byte as the wrong type for `expected`; always throws.
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  // Passes over one value of any shape and depth, without recursion.
  void skip_value();
  // One plain value; nested arrays and objects count against the depth limit.
  nlohmann::json read_value();

  // Container steps. The `first` flag belongs to the caller's container.
  bool next_element(bool& first);  // true when an element follows; false at ']' (not taken)
  bool next_key(bool& first, std::string& key);  // false at '}' (not taken)
  void expect_colon();
  void end_array();
  void end_object();
  // On the way out of a failed container, take its closing bracket as a complete read would,
  // so that errors without a position of their own are placed after it.
  void end_array_after_error();
  void end_object_after_error();

  void enter_nesting() {
    if (--remaining_depth_ == 0) fail_ahead(Fault::RecursionLimitExceeded);
  }
  void leave_nesting() { ++remaining_depth_; }

  // Only whitespace may follow the root value.
  void finish();

 private:
  int peek() const {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }
  void parse_escape(std::string& out);
  std::uint16_t decode_hex_escape();
  void skip_number();
  void skip_decimal_and_exponent();
  [[noreturn]] void fail_at(Fault fault, std::size_t index) const;
  void locate(std::size_t index, std::size_t& line, std::size_t& column) const;

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
  bool check_string_utf8_;
  std::string scratch_;
};

}  // namespace velto::json
