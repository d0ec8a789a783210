/*
 * Links whole JSON texts and nlohmann values: parse_value runs a TextReader over the text and
 * turns a thrown JsonError into a failed Result, so syntax errors reach callers as values.
 * describe_value words a value already in memory as fail_invalid_type words one still in the text,
 * since both go through Number::describe and describe_string.
 */
#include "json/value.hpp"

#include "json/record.hpp"
#include "json/text_reader.hpp"

namespace velto::json {

Result<nlohmann::json> parse_value(std::string_view text) {
  try {
    TextReader in(text, /*check_string_utf8=*/true);
    nlohmann::json value = in.read_value();
    // Without this step `1 2` would be accepted as 1.
    in.finish();
    return value;
  } catch (const JsonError& error) {
    return fail(error.message());
  }
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_unsigned:
      return Number{Number::Kind::Unsigned, value.get<std::uint64_t>(), 0, 0}.describe();
    case nlohmann::json::value_t::number_integer:
      return Number{Number::Kind::Signed, 0, value.get<std::int64_t>(), 0}.describe();
    case nlohmann::json::value_t::number_float:
      return Number{Number::Kind::Float, 0, 0, value.get<double>()}.describe();
    case nlohmann::json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace velto::json
