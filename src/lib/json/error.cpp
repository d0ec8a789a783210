/*
 * Builds the texts of reading errors. The full message is put together on first request and kept
 * in the mutable text_, where an empty string means not built yet; set_position clears it so that
 * a new position shows up.
 */
#include "json/error.hpp"

namespace velto::json {

const std::string& JsonError::message() const {
  if (text_.empty()) {
    text_ = description_;
    if (has_position()) {
      text_ += " at line " + std::to_string(line_) + " column " + std::to_string(column_);
    }
  }
  return text_;
}

std::string invalid_type(const std::string& found, const std::string& expected) {
  return "invalid type: " + found + ", expected " + expected;
}

std::string invalid_length(std::size_t length, const std::string& expected) {
  return "invalid length " + std::to_string(length) + ", expected " + expected;
}

std::string missing_field(const std::string& key) {
  return "missing field `" + key + "`";
}

std::string duplicate_field(const std::string& key) {
  return "duplicate field `" + key + "`";
}

}  // namespace velto::json
