#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velto::json {

// JSON text built step by step, compact or indented by two blanks per level. Empty arrays and
// objects are written "[]" and "{}"; strings are escaped only where JSON requires it.
class Writer {
 public:
  enum class Layout { Compact, Indented };
  explicit Writer(Layout layout) : indented_(layout == Layout::Indented) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view text);
  void null();
  void boolean(bool value);
  void number(double value);
  void number(std::int64_t value);
  void number(std::uint64_t value);
  void value(const nlohmann::json& value);  // objects in the value's own (ascending) key order
  // A value this class already wrote compactly, copied as it stands.
  void compact_value(std::string_view compact);
  // The indented layout of a value this class already wrote compactly, as one string: the same
  // text as quoting write_indented's, without writing the value a second time.
  void indented_string(std::string_view compact);

  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void newline_and_indent();

  bool indented_;
  bool after_key_ = false;
  // One flag per open container, 1 once it has a member: a string holds the usual depths
  // without allocating.
  std::string has_members_;
  std::string out_;
};

void append_quoted(std::string& out, std::string_view text);
// Appends, quoted as a JSON string, the indented layout of `compact`: text written compactly by
// Writer (no blanks between tokens).
void append_quoted_indented(std::string& out, std::string_view compact);

std::string write_compact(const nlohmann::json& value);
std::string write_indented(const nlohmann::json& value);

}  // namespace velto::json
