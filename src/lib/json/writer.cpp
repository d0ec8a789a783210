#include "json/writer.hpp"

#include <array>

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

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kNeedsEscape[c]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void append_quoted_indented(std::string& out, std::string_view compact) {
  const std::size_t end = compact.size();
  std::size_t depth = 0;
  const auto new_line = [&] {
    out += "\\n";
    out.append(depth * 2, ' ');
  };
  out += '"';
  std::size_t i = 0;
  while (i < end) {
    std::size_t run = i;
    while (i < end && !kStructural[static_cast<unsigned char>(compact[i])])
      ++i;
    out.append(compact.data() + run, i - run);
    if (i == end) break;
    const char c = compact[i++];
    switch (c) {
      case '"':
        // A string written compactly holds no raw control bytes: only its quotes and the
        // backslashes of its escapes need escaping again.
        out += "\\\"";
        run = i;
        while (i < end && compact[i] != '"') {
          if (compact[i] != '\\') {
            ++i;
            continue;
          }
          out.append(compact.data() + run, i - run);
          out += "\\\\";
          if (++i == end) break;
          if (compact[i] == '"' || compact[i] == '\\') out += '\\';
          out += compact[i++];
          run = i;
        }
        out.append(compact.data() + run, i - run);
        out += "\\\"";
        ++i;
        break;
      case '{':
      case '[':
        out += c;
        if (i < end && (compact[i] == '}' || compact[i] == ']')) {
          out += compact[i++];
        } else {
          ++depth;
          new_line();
        }
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        new_line();
        out += c;
        break;
      case ',':
        out += ',';
        new_line();
        break;
      default:  // ':'
        out += ": ";
    }
  }
  out += '"';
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
  has_members_.back() = true;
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
  has_members_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_members = has_members_.back();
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
