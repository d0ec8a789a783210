#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace velto::json {

// A reading failure. Faults found in text carry the line and column of the byte where the
// reader stopped; faults found by a record (missing or duplicate keys) get the position of the
// record that noticed them while the error travels outward.
class JsonError : public std::exception {
 public:
  explicit JsonError(std::string description) : description_(std::move(description)) {}
  JsonError(std::string description, std::size_t line, std::size_t column)
      : description_(std::move(description)), line_(line), column_(column) {}

  bool has_position() const { return line_ != 0; }
  void set_position(std::size_t line, std::size_t column) {
    line_ = line;
    column_ = column;
    text_.clear();
  }
  const std::string& description() const { return description_; }

  // "<description> at line L column C", or the bare description when no text was involved.
  const std::string& message() const;
  const char* what() const noexcept override { return message().c_str(); }

 private:
  std::string description_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
  mutable std::string text_;
};

// What a value turned out to be, for "invalid type: <found>, expected <wanted>".
std::string invalid_type(const std::string& found, const std::string& expected);
std::string invalid_length(std::size_t length, const std::string& expected);
std::string missing_field(const std::string& key);
std::string duplicate_field(const std::string& key);

}  // namespace velto::json
