#include "json/writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "json/number_text.hpp"

namespace velto::json {
namespace {

constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> needs{};
  for (int c = 0; c < 0x20; ++c)
    needs[static_cast<std::size_t>(c)] = true;
  needs['"'] = true;
  needs['\\'] = true;
  return needs;
}();

// Bytes that end a run of number or literal bytes in compact text.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> structural{};
  for (const char c : std::string_view("\"{}[],:"))
    structural[static_cast<unsigned char>(c)] = true;
  return structural;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

std::uint64_t load_block(const char* bytes) {
  std::uint64_t block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

// Eight bytes at a time: a mask whose lowest set bit marks the first byte that equals `byte`
// (bits above that one may be set wrongly).
std::uint64_t byte_mask(std::uint64_t block, char byte) {
  const std::uint64_t zeroed = block ^ (kOnes * static_cast<unsigned char>(byte));
  return (zeroed - kOnes) & ~zeroed & kHighs;
}

bool has_byte(std::uint64_t block, char byte) {
  return byte_mask(block, byte) != 0;
}

bool has_control(std::uint64_t block) {
  return ((block - kOnes * 0x20) & ~block & kHighs) != 0;
}

bool block_needs_escape(std::uint64_t block) {
  return has_control(block) || has_byte(block, '"') || has_byte(block, '\\');
}

// The length of the prefix of `text` that needs no escaping.
std::size_t plain_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i + 8 <= text.size() && !block_needs_escape(load_block(text.data() + i)))
    i += 8;
  // Fewer than eight bytes left, all before them plain: one more block that ends with the text,
  // overlapping bytes already checked.
  if (i < text.size() && i + 8 > text.size() && text.size() >= 8 &&
      !block_needs_escape(load_block(text.data() + text.size() - 8))) {
    return text.size();
  }
  while (i < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[i])])
    ++i;
  return i;
}

// The first quote or backslash in [from, end), or end.
const char* find_quote_or_backslash(const char* from, const char* end) {
  static_assert(std::endian::native == std::endian::little,
                "the masks count bytes from the low end");
  while (end - from >= 8) {
    const std::uint64_t block = load_block(from);
    const std::uint64_t mask = byte_mask(block, '"') | byte_mask(block, '\\');
    if (mask != 0) return from + std::countr_zero(mask) / 8;
    from += 8;
  }
  while (from < end && *from != '"' && *from != '\\')
    ++from;
  return from;
}

// Appends to a string through a cursor, growing it only when a step could overrun it; the
// string is cut to what was written at the end.
class Output {
 public:
  Output(std::string& out, std::size_t expected) : out_(out), at_(out.size()) {
    out_.resize(at_ + expected);
  }
  ~Output() { out_.resize(at_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for `n` more bytes; the cursor to write them at.
  char* room(std::size_t n) {
    if (out_.size() - at_ < n) out_.resize(std::max(out_.size() * 2, at_ + n));
    return out_.data() + at_;
  }
  void advance(char* cursor) { at_ = static_cast<std::size_t>(cursor - out_.data()); }

 private:
  std::string& out_;
  std::size_t at_;
};

char* put(char* cursor, std::string_view text) {
  std::memcpy(cursor, text.data(), text.size());
  return cursor + text.size();
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = plain_prefix(text);
  if (plain == text.size()) {
    // Almost every string: copied whole, a short one in one step.
    char quoted[128];
    if (text.size() + 2 <= sizeof quoted) {
      quoted[0] = '"';
      std::memcpy(quoted + 1, text.data(), text.size());
      quoted[text.size() + 1] = '"';
      out.append(quoted, text.size() + 2);
    } else {
      out += '"';
      out += text;
      out += '"';
    }
    return;
  }
  // Each byte becomes at most six.
  Output output(out, text.size() * 6 + 2);
  char* cursor = output.room(text.size() * 6 + 2);
  *cursor++ = '"';
  std::size_t i = 0;
  while (i < text.size()) {
    cursor = put(cursor, text.substr(i, plain));
    i += plain;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i++]);
    *cursor++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *cursor++ = static_cast<char>(c);
        break;
      case '\b':
        *cursor++ = 'b';
        break;
      case '\f':
        *cursor++ = 'f';
        break;
      case '\n':
        *cursor++ = 'n';
        break;
      case '\r':
        *cursor++ = 'r';
        break;
      case '\t':
        *cursor++ = 't';
        break;
      default:
        cursor = put(cursor, "u00");
        *cursor++ = kHex[c >> 4];
        *cursor++ = kHex[c & 0xF];
    }
    plain = plain_prefix(text.substr(i));
  }
  *cursor++ = '"';
  output.advance(cursor);
}

void append_quoted_indented(std::string& out, std::string_view compact) {
  static constexpr std::string_view kSpaces = "                                ";
  const char* in = compact.data();
  const char* const end = in + compact.size();
  std::size_t depth = 0;
  // Strings at most double and lines add their indent: twice the length is the usual need.
  Output output(out, compact.size() * 2 + 16);
  char* cursor = output.room(1);
  const auto new_line = [&] {
    output.advance(cursor);
    // The line break, its indent, and the closing bracket that may follow; a shallow indent is
    // copied as one fixed block of blanks of which only the indent counts.
    const std::size_t indent = depth * 2;
    cursor = output.room(3 + std::max(indent, kSpaces.size()));
    cursor = put(cursor, "\\n");
    if (indent <= kSpaces.size()) {
      std::memcpy(cursor, kSpaces.data(), kSpaces.size());
      cursor += indent;
    } else {
      std::memset(cursor, ' ', indent);
      cursor += indent;
    }
  };
  *cursor++ = '"';
  while (in < end) {
    const char* run = in;
    while (in < end && !kStructural[static_cast<unsigned char>(*in)])
      ++in;
    output.advance(cursor);
    // The run, and the most any one structural byte below writes before asking again.
    cursor = output.room(static_cast<std::size_t>(in - run) + 4);
    if (in != run) cursor = put(cursor, std::string_view(run, static_cast<std::size_t>(in - run)));
    if (in == end) break;
    const char c = *in++;
    switch (c) {
      case '"': {
        // A string written compactly holds no raw control bytes: only its quotes and the
        // backslashes of its escapes need escaping again.
        cursor = put(cursor, "\\\"");
        for (;;) {
          const char* plain = in;
          in = find_quote_or_backslash(in, end);
          const auto length = static_cast<std::size_t>(in - plain);
          output.advance(cursor);
          // The plain part, an escape doubled, or the closing quote.
          cursor = output.room(length + 4);
          cursor = put(cursor, std::string_view(plain, length));
          if (in == end) break;
          if (*in++ == '"') {
            cursor = put(cursor, "\\\"");
            break;
          }
          cursor = put(cursor, "\\\\");
          if (in == end) break;
          if (*in == '"' || *in == '\\') *cursor++ = '\\';
          *cursor++ = *in++;
        }
        break;
      }
      case '{':
      case '[':
        *cursor++ = c;
        if (in < end && (*in == '}' || *in == ']')) {
          *cursor++ = *in++;
        } else {
          ++depth;
          new_line();
        }
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        new_line();
        *cursor++ = c;
        break;
      case ',':
        *cursor++ = ',';
        new_line();
        break;
      default:  // ':'
        cursor = put(cursor, ": ");
    }
  }
  output.advance(cursor);
  cursor = output.room(1);
  *cursor++ = '"';
  output.advance(cursor);
}

void Writer::newline_and_indent() {
  out_ += '\n';
  out_.append(has_members_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;
  if (has_members_.back()) out_ += ',';
  has_members_.back() = 1;
  if (indented_) newline_and_indent();
}

void Writer::key(std::string_view name) {
  before_value();
  append_quoted(out_, name);
  out_ += indented_ ? ": " : ":";
  after_key_ = true;
}

void Writer::open(char bracket) {
  before_value();
  out_ += bracket;
  has_members_.push_back(0);
}

void Writer::close(char bracket) {
  const bool had_members = has_members_.back() != 0;
  has_members_.pop_back();
  if (indented_ && had_members) newline_and_indent();
  out_ += bracket;
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::number(double value) {
  before_value();
  out_ += float_json_text(value);
}

void Writer::number(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::number(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
    case nlohmann::json::value_t::array:
      begin_array();
      for (const auto& element : value)
        this->value(element);
      end_array();
      return;
    case nlohmann::json::value_t::string:
      string(value.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      boolean(value.get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      number(value.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      number(value.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      number(value.get<double>());
      return;
    default:
      null();
      return;
  }
}

void Writer::compact_value(std::string_view compact) {
  before_value();
  out_ += compact;
}

void Writer::indented_string(std::string_view compact) {
  before_value();
  append_quoted_indented(out_, compact);
}

std::string write_compact(const nlohmann::json& value) {
  Writer writer(Writer::Layout::Compact);
  writer.value(value);
  return writer.take();
}

std::string write_indented(const nlohmann::json& value) {
  Writer writer(Writer::Layout::Indented);
  writer.value(value);
  return writer.take();
}

}  // namespace velto::json
