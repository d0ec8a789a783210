/*
 * Reads JSON straight from a byte view through one shared cursor, index_, from which the position
 * of a fault is worked out when it is thrown. Control looks at the next byte, picks a branch by it
 * and takes it before calling a helper, so read_string starts after the quote and expect_ident
 * after the first letter. Containers are read by calling next_element or next_key until it returns
 * false, then end_array or end_object. read_value builds a value by recursion, while skip_value
 * only checks the grammar and keeps its own stack.
 */
#include "json/text_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "json/number_text.hpp"
#include "support/utf8.hpp"

namespace velto::json {
namespace {

const char* fault_text(Fault fault) {
  switch (fault) {
    case Fault::EofWhileParsingList:
      return "EOF while parsing a list";
    case Fault::EofWhileParsingObject:
      return "EOF while parsing an object";
    case Fault::EofWhileParsingString:
      return "EOF while parsing a string";
    case Fault::EofWhileParsingValue:
      return "EOF while parsing a value";
    case Fault::ExpectedColon:
      return "expected `:`";
    case Fault::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case Fault::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case Fault::ExpectedIdent:
      return "expected ident";
    case Fault::ExpectedValue:
      return "expected value";
    case Fault::InvalidEscape:
      return "invalid escape";
    case Fault::InvalidNumber:
      return "invalid number";
    case Fault::NumberOutOfRange:
      return "number out of range";
    case Fault::InvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case Fault::ControlCharacterInString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Fault::KeyMustBeAString:
      return "key must be a string";
    case Fault::LoneLeadingSurrogate:
      return "lone leading surrogate in hex escape";
    case Fault::TrailingComma:
      return "trailing comma";
    case Fault::TrailingCharacters:
      return "trailing characters";
    case Fault::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Fault::RecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  return "invalid JSON";
}

// Bytes that end the plain run of a string: the quote, the backslash and control characters.
constexpr std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c)
    stops[static_cast<std::size_t>(c)] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes the shortest UTF-8 form, with six payload bits in each continuation byte. U+20AC takes
// the three-byte branch: 0xE0 | 0x02, 0x80 | 0x02, 0x80 | 0x2C, which gives E2 82 AC. Surrogates
// are not filtered here; parse_escape keeps them out.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence of valid text and advances `i` past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A lead byte that promises more bytes than are left is taken alone, so the loop below stays
  // inside the text.
  if (i + length > text.size()) length = 1;
  std::uint32_t cp = length == 1   ? lead
                     : length == 2 ? lead & 0x1Fu
                     : length == 3 ? lead & 0x0Fu
                                   : lead & 0x07u;
  for (std::size_t k = 1; k < length; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  }
  i += length;
  return cp;
}

// Characters a message shows escaped rather than as they are: controls and the invisible
// formatting characters that would make a quoted name ambiguous.
bool shown_escaped(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB);
}

}  // namespace

std::string Number::describe() const {
  switch (kind) {
    case Kind::Unsigned:
      return "integer `" + std::to_string(unsigned_value) + "`";
    case Kind::Signed:
      return "integer `" + std::to_string(signed_value) + "`";
    case Kind::Float:
      return "floating point `" + float_plain_text(float_value) + "`";
  }
  return {};
}

nlohmann::json Number::to_value() const {
  switch (kind) {
    case Kind::Unsigned:
      return unsigned_value;
    case Kind::Signed:
      return signed_value;
    case Kind::Float:
      return float_value;
  }
  return nullptr;
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = next_code_point(text, i);
    switch (cp) {
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (shown_escaped(cp)) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
          out += buffer;
        } else {
          append_utf8(out, cp);
        }
    }
  }
  out += '"';
  return out;
}

void TextReader::locate(std::size_t index, std::size_t& line, std::size_t& column) const {
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  line = 1 + static_cast<std::size_t>(std::count(
                 before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  column = index - line_start;
}

void TextReader::fail_at(Fault fault, std::size_t index) const {
  std::size_t line = 0, column = 0;
  locate(index, line, column);
  throw JsonError(fault_text(fault), line, column);
}

void TextReader::fail_here(Fault fault) const {
  fail_at(fault, index_);
}

void TextReader::fail_ahead(Fault fault) const {
  // One past the byte about to be taken makes locate name that byte. At the end of the text the
  // cap keeps the position on the last byte.
  fail_at(fault, std::min(text_.size(), index_ + 1));
}

void TextReader::place(JsonError& error) const {
  // A position already set is kept, so the innermost report survives as the exception passes
  // through enclosing containers.
  if (error.has_position()) return;
  std::size_t line = 0, column = 0;
  locate(index_, line, column);
  error.set_position(line, column);
}

// Appends to `out` without clearing it, so a caller that reuses a buffer clears it first. Plain
// bytes are copied as whole runs: for `ab\tc"` the run `ab` goes in at the backslash, parse_escape
// adds the tab, and `c` follows at the quote.
void TextReader::read_string(std::string& out) {
  const std::size_t start_size = out.size();
  std::size_t run_start = index_;
  for (;;) {
    while (index_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[index_])]) {
      ++index_;
    }
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingString);
    const char c = text_[index_];
    if (c == '"') {
      out.append(text_.data() + run_start, index_ - run_start);
      ++index_;
      // Checked once over the decoded result, from start_size on, so that text the caller already
      // had in `out` is left out. The quote is taken by now, so the fault is placed on it.
      if (check_string_utf8_ && !is_valid_utf8(std::string_view(out).substr(start_size))) {
        fail_here(Fault::InvalidUnicodeCodePoint);
      }
      return;
    }
    if (c == '\\') {
      out.append(text_.data() + run_start, index_ - run_start);
      ++index_;
      parse_escape(out);
      run_start = index_;
      continue;
    }
    ++index_;
    fail_here(Fault::ControlCharacterInString);
  }
}

// Applies the same stops and escape letters as read_string but builds nothing, so surrogate
// pairing and UTF-8 validity are not looked at here.
void TextReader::skip_string() {
  for (;;) {
    while (index_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[index_])]) {
      ++index_;
    }
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingString);
    const char c = text_[index_];
    if (c == '"') {
      ++index_;
      return;
    }
    if (c != '\\') fail_here(Fault::ControlCharacterInString);
    ++index_;
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingString);
    switch (text_[index_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        decode_hex_escape();
        break;
      default:
        fail_here(Fault::InvalidEscape);
    }
  }
}

std::uint16_t TextReader::decode_hex_escape() {
  if (index_ + 4 > text_.size()) {
    // The cursor moves to the end so that a cut-off escape is reported there rather than at its
    // `u`.
    index_ = text_.size();
    fail_here(Fault::EofWhileParsingString);
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_]);
    ++index_;
    if (digit < 0) fail_here(Fault::InvalidEscape);
    // Each digit shifts the earlier ones up four bits: `20AC` grows as 0x2, 0x20, 0x20A, 0x20AC.
    // Four digits fill exactly the 16 bits returned.
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

void TextReader::parse_escape(std::string& out) {
  if (index_ == text_.size()) fail_here(Fault::EofWhileParsingString);
  switch (text_[index_++]) {
    case '"':
      out += '"';
      return;
    case '\\':
      out += '\\';
      return;
    case '/':
      out += '/';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'u':
      break;
    default:
      fail_here(Fault::InvalidEscape);
  }
  const std::uint16_t first = decode_hex_escape();
  if (first >= 0xDC00 && first <= 0xDFFF) fail_here(Fault::LoneLeadingSurrogate);
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, first);
    return;
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingString);
    const bool matches = text_[index_] == expected;
    ++index_;
    if (!matches) fail_here(Fault::UnexpectedEndOfHexEscape);
  }
  const std::uint16_t second = decode_hex_escape();
  if (second < 0xDC00 || second > 0xDFFF) fail_here(Fault::LoneLeadingSurrogate);
  append_utf8(out, 0x10000u + ((static_cast<std::uint32_t>(first) - 0xD800u) << 10) +
                       (static_cast<std::uint32_t>(second) - 0xDC00u));
}

// The byte is taken before it is compared, so the fault names the first one that differs. What
// follows the word is not looked at: in `nullx` the x is left for the next step to refuse.
void TextReader::expect_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingValue);
    const char c = text_[index_++];
    if (c != expected) fail_here(Fault::ExpectedIdent);
  }
}

// Checks the grammar by hand while adding up the integer digits. Without a fraction or exponent,
// and within 64 bits, that sum decides the result; otherwise from_chars parses the same bytes
// again as a double.
Number TextReader::read_number(bool positive) {
  // For negatives the byte before the cursor must be the '-', since it belongs to the text that
  // from_chars gets.
  const std::size_t start = positive ? index_ : index_ - 1;
  if (index_ == text_.size()) fail_here(Fault::EofWhileParsingValue);
  const char first = text_[index_++];
  bool integral = true;
  bool fits = true;
  std::uint64_t significand = 0;
  if (first == '0') {
    // JSON allows no leading zeros: `01` fails on the 1.
    if (is_digit(peek())) fail_ahead(Fault::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      // Tested before multiplying, so the sum cannot wrap. With 1844674407370955161 so far, a next
      // digit 5 gives exactly UINT64_MAX and passes, while 6 lowers the bound to
      // 1844674407370955160 and clears `fits`. Once cleared it stays so, and the number is read as
      // a double.
      if (significand > (UINT64_MAX - digit) / 10) fits = false;
      if (fits) significand = significand * 10 + digit;
      ++index_;
    }
  } else {
    fail_here(Fault::InvalidNumber);
  }
  if (peek() == '.') {
    integral = false;
    ++index_;
    if (!is_digit(peek())) {
      fail_ahead(peek() < 0 ? Fault::EofWhileParsingValue : Fault::InvalidNumber);
    }
    while (is_digit(peek()))
      ++index_;
  }
  if (peek() == 'e' || peek() == 'E') {
    integral = false;
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    if (index_ == text_.size()) fail_here(Fault::EofWhileParsingValue);
    if (!is_digit(text_[index_++])) fail_here(Fault::InvalidNumber);
    while (is_digit(peek()))
      ++index_;
  }

  Number number;
  if (integral && fits) {
    if (positive) {
      number.kind = Number::Kind::Unsigned;
      number.unsigned_value = significand;
    } else if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      number.kind = Number::Kind::Signed;
      // Negates in unsigned arithmetic, where 2^63 does not overflow: 5 becomes
      // 0xFFFFFFFFFFFFFFFB, which converts to -5, and 2^63 maps to itself, which converts to
      // INT64_MIN.
      number.signed_value = static_cast<std::int64_t>(~significand + 1);
    } else {
      number.kind = Number::Kind::Float;
      number.float_value = -static_cast<double>(significand);
    }
    return number;
  }
  number.kind = Number::Kind::Float;
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  const auto [ptr, ec] = std::from_chars(begin, end, number.float_value);
  if (ec == std::errc::result_out_of_range) {
    // Too large is an error; too small to represent reads as zero.
    const std::string_view lexeme(begin, static_cast<std::size_t>(end - begin));
    const auto e = lexeme.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < lexeme.size() && lexeme[e + 1] == '-';
    if (!tiny) fail_here(Fault::NumberOutOfRange);
    // from_chars leaves its target unchanged when the result is out of range, so the zero is
    // stored here, with the sign the text had.
    number.float_value = positive ? 0.0 : -0.0;
  }
  return number;
}

// Starts with the first digit still ahead, any '-' having been taken. Only syntax is checked, so
// `1e400` passes here though read_number refuses it.
void TextReader::skip_number() {
  const int first = peek();
  if (first >= 0) ++index_;
  if (first == '0') {
    if (is_digit(peek())) fail_ahead(Fault::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek()))
      ++index_;
  } else {
    fail_here(Fault::InvalidNumber);
  }
  skip_decimal_and_exponent();
}

void TextReader::skip_decimal_and_exponent() {
  if (peek() == '.') {
    ++index_;
    if (!is_digit(peek())) fail_ahead(Fault::InvalidNumber);
    while (is_digit(peek()))
      ++index_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    const int c = peek();
    if (c >= 0) ++index_;
    if (!is_digit(c)) fail_here(Fault::InvalidNumber);
    while (is_digit(peek()))
      ++index_;
  }
}

// Does not skip whitespace, so the value must stand right at the cursor. Scalars are read in full
// to quote them in the message, so a syntax fault inside one, such as `nul`, is thrown in place of
// the type error. Arrays and objects are only named, and their bracket stays untaken.
void TextReader::fail_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case 'n':
      take();
      expect_ident("ull");
      found = "null";
      break;
    case 't':
      take();
      expect_ident("rue");
      found = "boolean `true`";
      break;
    case 'f':
      take();
      expect_ident("alse");
      found = "boolean `false`";
      break;
    case '-':
      take();
      found = read_number(false).describe();
      break;
    case '"':
      take();
      scratch_.clear();
      read_string(scratch_);
      found = describe_string(scratch_);
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (!is_digit(peek())) fail_ahead(Fault::ExpectedValue);
      found = read_number(true).describe();
  }
  JsonError error(invalid_type(found, std::string(expected)));
  place(error);
  throw error;
}

// Each turn passes one value, then works outwards: it closes containers as long as their brackets
// follow, stops at a comma, and for an object passes the next key and colon. In `[1,{}]` the `{`
// pushes `[`, the `}` pops it back into `frame`, and the `]` finds `open` empty and returns.
void TextReader::skip_value() {
  // Open containers are kept on an explicit stack, so that depth costs memory, not the
  // call stack: values under unknown keys may nest without limit.
  std::vector<char> open;
  // The innermost container, while it waits for a value, is held here and not in `open`, which has
  // only the ones around it; 0 means none. So `[1]` never touches the vector.
  char enclosing = 0;
  for (;;) {
    const int c = skip_whitespace();
    if (c < 0) fail_ahead(Fault::EofWhileParsingValue);
    char opened = 0;
    switch (c) {
      case 'n':
        take();
        expect_ident("ull");
        break;
      case 't':
        take();
        expect_ident("rue");
        break;
      case 'f':
        take();
        expect_ident("alse");
        break;
      case '-':
        take();
        skip_number();
        break;
      case '"':
        take();
        skip_string();
        break;
      case '[':
      case '{':
        if (enclosing != 0) open.push_back(enclosing);
        enclosing = 0;
        take();
        opened = static_cast<char>(c);
        break;
      default:
        if (!is_digit(c)) fail_ahead(Fault::ExpectedValue);
        skip_number();
    }

    // A comma is legal only after a value; right after an opening bracket it is not.
    bool accept_comma;
    char frame;
    if (opened != 0) {
      accept_comma = false;
      frame = opened;
    } else if (enclosing != 0) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!open.empty()) {
      accept_comma = true;
      frame = open.back();
      open.pop_back();
    } else {
      return;
    }

    for (;;) {
      const int next = skip_whitespace();
      if (next == ',' && accept_comma) {
        take();
        break;
      }
      const bool closes = (next == ']' && frame == '[') || (next == '}' && frame == '{');
      if (!closes) {
        if (next < 0) {
          fail_ahead(frame == '[' ? Fault::EofWhileParsingList : Fault::EofWhileParsingObject);
        }
        if (accept_comma) {
          fail_ahead(frame == '[' ? Fault::ExpectedListCommaOrEnd
                                  : Fault::ExpectedObjectCommaOrEnd);
        }
        break;
      }
      take();
      // `frame` was the outermost container, so the whole value has been passed.
      if (open.empty()) return;
      frame = open.back();
      open.pop_back();
      accept_comma = true;
    }

    if (frame == '{') {
      const int quote = skip_whitespace();
      if (quote < 0) fail_ahead(Fault::EofWhileParsingObject);
      if (quote != '"') fail_ahead(Fault::KeyMustBeAString);
      take();
      skip_string();
      const int colon = skip_whitespace();
      if (colon < 0) fail_ahead(Fault::EofWhileParsingObject);
      if (colon != ':') fail_ahead(Fault::ExpectedColon);
      take();
    }
    // The next turn must find a value for this container, so `[1,]` fails there with
    // ExpectedValue.
    enclosing = frame;
  }
}

// Uses one call per nesting level, which is why depth is limited here and not in skip_value.
// remaining_depth_ starts at 128 and fails on reaching 0, so 127 levels can be open and the next
// is refused.
nlohmann::json TextReader::read_value() {
  const int c = skip_whitespace();
  if (c < 0) fail_ahead(Fault::EofWhileParsingValue);
  switch (c) {
    case 'n':
      take();
      expect_ident("ull");
      return nullptr;
    case 't':
      take();
      expect_ident("rue");
      return true;
    case 'f':
      take();
      expect_ident("alse");
      return false;
    case '-':
      take();
      return read_number(false).to_value();
    case '"': {
      take();
      std::string text;
      read_string(text);
      return text;
    }
    case '[': {
      enter_nesting();
      take();
      nlohmann::json array = nlohmann::json::array();
      bool first = true;
      try {
        while (next_element(first))
          array.push_back(read_value());
      } catch (JsonError& error) {
        // Steps past the closing bracket first, because place uses the cursor as it stands. The
        // rethrow passes on the same exception object, with any position it was just given.
        end_array_after_error();
        place(error);
        throw;
      }
      leave_nesting();
      end_array();
      return array;
    }
    case '{': {
      enter_nesting();
      take();
      nlohmann::json object = nlohmann::json::object();
      bool first = true;
      // Local to this level: nested objects fill their own, so the name is intact when its value
      // is stored.
      std::string key;
      try {
        while (next_key(first, key)) {
          expect_colon();
          // A repeated key keeps its last value.
          object[key] = read_value();
        }
      } catch (JsonError& error) {
        end_object_after_error();
        place(error);
        throw;
      }
      leave_nesting();
      end_object();
      return object;
    }
    default:
      if (!is_digit(c)) fail_ahead(Fault::ExpectedValue);
      return read_number(true).to_value();
  }
}

// `first` starts true and is cleared by the first element, after which a comma is required: in `[1
// 2]` the second call sees the 2 and fails. A leading comma, as in `[,1]`, is left for the
// element's own read to refuse.
bool TextReader::next_element(bool& first) {
  int c = skip_whitespace();
  if (c == ']') return false;
  if (c == ',' && !first) {
    take();
    c = skip_whitespace();
  } else if (c >= 0) {
    if (!first) fail_ahead(Fault::ExpectedListCommaOrEnd);
    first = false;
  } else {
    fail_ahead(Fault::EofWhileParsingList);
  }
  // Only a comma can lead here with ']' next, since a plain ']' has returned above.
  if (c == ']') fail_ahead(Fault::TrailingComma);
  if (c < 0) fail_ahead(Fault::EofWhileParsingValue);
  return true;
}

bool TextReader::next_key(bool& first, std::string& key) {
  int c = skip_whitespace();
  if (c == '}') return false;
  if (c == ',' && !first) {
    take();
    c = skip_whitespace();
  } else if (c >= 0) {
    if (!first) fail_ahead(Fault::ExpectedObjectCommaOrEnd);
    first = false;
  } else {
    fail_ahead(Fault::EofWhileParsingObject);
  }
  if (c == '"') {
    take();
    // read_string appends, so the previous name is dropped first.
    key.clear();
    read_string(key);
    return true;
  }
  if (c == '}') fail_ahead(Fault::TrailingComma);
  if (c < 0) fail_ahead(Fault::EofWhileParsingValue);
  fail_ahead(Fault::KeyMustBeAString);
}

void TextReader::expect_colon() {
  const int c = skip_whitespace();
  if (c == ':') {
    take();
    return;
  }
  fail_ahead(c < 0 ? Fault::EofWhileParsingObject : Fault::ExpectedColon);
}

// Once next_element has returned false the bracket is next and is simply taken. The other branches
// name what stands there when a caller stops before the end of the list.
void TextReader::end_array() {
  const int c = skip_whitespace();
  if (c == ']') {
    take();
    return;
  }
  if (c == ',') {
    take();
    // Looks past the comma: `,]` is a trailing comma, `,3]` is further content.
    fail_ahead(skip_whitespace() == ']' ? Fault::TrailingComma : Fault::TrailingCharacters);
  }
  fail_ahead(c < 0 ? Fault::EofWhileParsingList : Fault::TrailingCharacters);
}

void TextReader::end_object() {
  const int c = skip_whitespace();
  if (c == '}') {
    take();
    return;
  }
  // Unlike in end_array, a comma counts as trailing here whatever follows it.
  if (c == ',') fail_ahead(Fault::TrailingComma);
  fail_ahead(c < 0 ? Fault::EofWhileParsingObject : Fault::TrailingCharacters);
}

// Throws nothing, because an error is already on its way; it only moves the cursor. A comma is
// passed together with the blanks after it, but no further element.
void TextReader::end_array_after_error() {
  const int c = skip_whitespace();
  if (c == ']') {
    take();
  } else if (c == ',') {
    take();
    skip_whitespace();
  }
}

void TextReader::end_object_after_error() {
  if (skip_whitespace() == '}') take();
}

void TextReader::finish() {
  // Any byte other than a blank is refused, even the start of a second valid value.
  if (skip_whitespace() >= 0) fail_ahead(Fault::TrailingCharacters);
}

}  // namespace velto::json
