#pragma once

// Records: plain structures described once by their keys, and read and written from that one
// description. A record's default member values are the values its optional keys take when
// they are missing.
//
//   template <> struct RecordSchema<ProjectCategory> {
//     static constexpr std::string_view name = "ProjectCategory";
//     static constexpr auto fields = std::make_tuple(required("id", &ProjectCategory::id),
//                                                    required("name", &ProjectCategory::name));
//   };
//
// Reading follows the rules the configuration file has always been read by: members in any
// order, unknown keys skipped, a known key twice is an error, null only where the member is
// optional<...>, missing required keys reported in key order, and the array form of a record
// (its values in key order, trailing optional ones may be left out).
//
// A field declared with `omitted_at_default` is written only when it differs from the record's
// default for it: keys added to a document after its first release, which older readers of the
// file would otherwise meet as nulls or as values they reject. Such fields come last and take no
// part in the array form, which keeps the values and messages it always had.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/error.hpp"
#include "json/text_reader.hpp"
#include "json/writer.hpp"
#include "support/result.hpp"

namespace velto::json {

template <class Record, class Member>
struct Field {
  std::string_view key;
  Member Record::*member;
  bool is_required;
  bool omitted_at_default = false;
};

template <class Record, class Member>
constexpr Field<Record, Member> required(std::string_view key, Member Record::*member) {
  return {key, member, true, false};
}

template <class Record, class Member>
constexpr Field<Record, Member> optional(std::string_view key, Member Record::*member) {
  return {key, member, false, false};
}

template <class Record, class Member>
constexpr Field<Record, Member> omitted_at_default(std::string_view key, Member Record::*member) {
  return {key, member, false, true};
}

template <class Record>
struct RecordSchema;

template <class T>
concept RecordType = requires {
  RecordSchema<T>::name;
  RecordSchema<T>::fields;
};

// "string \"x\"", "map", "integer `5`": what a parsed value is, for "invalid type" messages.
std::string describe_value(const nlohmann::json& value);

namespace detail {

template <RecordType R>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_const_t<decltype(RecordSchema<R>::fields)>>;

// The fields the array form of a record holds: all but the ones omitted at their default.
template <RecordType R>
constexpr std::size_t array_field_count = std::apply(
    [](const auto&... field) { return ((field.omitted_at_default ? 0u : 1u) + ... + 0u); },
    RecordSchema<R>::fields);

template <RecordType R>
constexpr bool omitted_fields_come_last() {
  bool omitted_seen = false;
  bool in_order = true;
  std::apply(
      [&](const auto&... field) {
        ((in_order = in_order && (field.omitted_at_default || !omitted_seen),
          omitted_seen = omitted_seen || field.omitted_at_default),
         ...);
      },
      RecordSchema<R>::fields);
  return in_order;
}

template <RecordType R>
std::string struct_expectation() {
  return "struct " + std::string(RecordSchema<R>::name);
}

// Calls `visit(field)` for the field at `index`.
template <RecordType R, class Visit, std::size_t... I>
void visit_field_at(std::size_t index, Visit&& visit, std::index_sequence<I...>) {
  ((index == I ? (visit(std::get<I>(RecordSchema<R>::fields)), 0) : 0), ...);
}

template <RecordType R, class Visit>
void visit_field_at(std::size_t index, Visit&& visit) {
  visit_field_at<R>(index, std::forward<Visit>(visit), std::make_index_sequence<field_count<R>>{});
}

template <RecordType R, std::size_t... I>
std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
  std::size_t found = sizeof...(I);
  static_cast<void>(
      ((std::get<I>(RecordSchema<R>::fields).key == key ? (found = I, true) : false) || ...));
  return found;
}

template <RecordType R>
std::size_t field_index(std::string_view key) {
  return field_index<R>(key, std::make_index_sequence<field_count<R>>{});
}

template <RecordType R>
void report_missing_required(std::uint64_t seen) {
  for (std::size_t i = 0; i < field_count<R>; ++i) {
    if (seen & (std::uint64_t{1} << i)) continue;
    visit_field_at<R>(i, [](const auto& field) {
      if (field.is_required) throw JsonError(missing_field(std::string(field.key)));
    });
  }
}

}  // namespace detail

// ---- Reading from text ----

inline void read(TextReader& in, std::string& out) {
  const int c = in.skip_whitespace();
  if (c < 0) in.fail_ahead(Fault::EofWhileParsingValue);
  if (c != '"') in.fail_invalid_type("a string");
  in.take();
  out.clear();
  in.read_string(out);
}

// null, or a value as the type held reads it.
template <class T>
void read(TextReader& in, std::optional<T>& out) {
  if (in.skip_whitespace() == 'n') {
    in.take();
    in.expect_ident("ull");
    out.reset();
    return;
  }
  out.emplace();
  read(in, *out);
}

inline void read(TextReader& in, bool& out) {
  const int c = in.skip_whitespace();
  if (c < 0) in.fail_ahead(Fault::EofWhileParsingValue);
  if (c != 't' && c != 'f') in.fail_invalid_type("a boolean");
  in.take();
  in.expect_ident(c == 't' ? "rue" : "alse");
  out = c == 't';
}

// Whole numbers that fit 64 bits with a sign; a fraction or a larger number is the wrong type.
inline void read(TextReader& in, std::int64_t& out) {
  const int c = in.skip_whitespace();
  if (c < 0) in.fail_ahead(Fault::EofWhileParsingValue);
  if (c != '-' && (c < '0' || c > '9')) in.fail_invalid_type("i64");
  if (c == '-') in.take();
  const Number number = in.read_number(c != '-');
  if (number.kind == Number::Kind::Signed) {
    out = number.signed_value;
    return;
  }
  if (number.kind == Number::Kind::Unsigned &&
      number.unsigned_value <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(number.unsigned_value);
    return;
  }
  JsonError error(invalid_type(number.describe(), "i64"));
  in.place(error);
  throw error;
}

template <class T>
void read(TextReader& in, std::vector<T>& out);

template <RecordType R>
void read(TextReader& in, R& out);

template <class T>
void read(TextReader& in, std::vector<T>& out) {
  const int c = in.skip_whitespace();
  if (c < 0) in.fail_ahead(Fault::EofWhileParsingValue);
  if (c != '[') in.fail_invalid_type("a sequence");
  out.clear();  // the text replaces a default list, it does not extend it
  in.enter_nesting();
  in.take();
  try {
    bool first = true;
    while (in.next_element(first)) {
      out.emplace_back();
      read(in, out.back());
    }
  } catch (JsonError& error) {
    in.end_array_after_error();
    in.place(error);
    throw;
  }
  in.leave_nesting();
  in.end_array();
}

template <RecordType R>
void read_members(TextReader& in, R& out) {
  std::uint64_t seen = 0;
  bool first = true;
  std::string key;
  while (in.next_key(first, key)) {
    const std::size_t index = detail::field_index<R>(key);
    if (index == detail::field_count<R>) {
      in.expect_colon();
      in.skip_value();
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) throw JsonError(duplicate_field(key));
    in.expect_colon();
    detail::visit_field_at<R>(index, [&](const auto& field) { read(in, out.*(field.member)); });
    seen |= bit;
  }
  detail::report_missing_required<R>(seen);
}

template <RecordType R>
void read_elements(TextReader& in, R& out) {
  static_assert(detail::omitted_fields_come_last<R>());
  bool first = true;
  for (std::size_t i = 0; i < detail::array_field_count<R>; ++i) {
    detail::visit_field_at<R>(i, [&](const auto& field) {
      if (in.next_element(first)) {
        read(in, out.*(field.member));
      } else if (field.is_required) {
        throw JsonError(invalid_length(i, detail::struct_expectation<R>() + " with " +
                                              std::to_string(detail::array_field_count<R>) +
                                              " elements"));
      }
    });
  }
}

template <RecordType R>
void read(TextReader& in, R& out) {
  const int c = in.skip_whitespace();
  if (c < 0) in.fail_ahead(Fault::EofWhileParsingValue);
  if (c != '{' && c != '[') in.fail_invalid_type(detail::struct_expectation<R>());
  // A record that is present starts from its own defaults, not from the default its parent
  // gives the whole key.
  out = R{};
  in.enter_nesting();
  in.take();
  try {
    if (c == '{') {
      read_members(in, out);
    } else {
      read_elements(in, out);
    }
  } catch (JsonError& error) {
    if (c == '{') {
      in.end_object_after_error();
    } else {
      in.end_array_after_error();
    }
    in.place(error);
    throw;
  }
  in.leave_nesting();
  if (c == '{') {
    in.end_object();
  } else {
    in.end_array();
  }
}

// The whole text as one record; throws JsonError.
template <RecordType R>
R read_text(std::string_view text) {
  TextReader in(text);
  R out{};
  read(in, out);
  in.finish();
  return out;
}

// ---- Reading from an already parsed value ----

inline void from_value(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) throw JsonError(invalid_type(describe_value(value), "a string"));
  out = value.get_ref<const std::string&>();
}

inline void from_value(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) throw JsonError(invalid_type(describe_value(value), "a boolean"));
  out = value.get<bool>();
}

inline void from_value(const nlohmann::json& value, std::int64_t& out) {
  if (value.is_number_integer() &&
      !(value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    out = value.get<std::int64_t>();
    return;
  }
  throw JsonError(invalid_type(describe_value(value), "i64"));
}

inline void from_value(const nlohmann::json& value, double& out) {
  if (!value.is_number()) throw JsonError(invalid_type(describe_value(value), "f64"));
  out = value.get<double>();
}

// null, or a value as the type held reads it.
template <class T>
void from_value(const nlohmann::json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return;
  }
  out.emplace();
  from_value(value, *out);
}

template <RecordType R>
void from_value(const nlohmann::json& value, R& out);

template <class T>
void from_value(const nlohmann::json& value, std::vector<T>& out) {
  if (!value.is_array()) throw JsonError(invalid_type(describe_value(value), "a sequence"));
  out.clear();
  out.reserve(value.size());
  for (const auto& element : value) {
    out.emplace_back();
    from_value(element, out.back());
  }
}

template <RecordType R>
void from_value(const nlohmann::json& value, R& out) {
  out = R{};
  if (value.is_object()) {
    std::uint64_t seen = 0;
    // Named members rather than a structured binding: clang before 16 cannot capture a binding.
    for (const auto& item : value.items()) {
      const nlohmann::json& member = item.value();
      const std::size_t index = detail::field_index<R>(item.key());
      if (index == detail::field_count<R>) continue;
      detail::visit_field_at<R>(
          index, [&](const auto& field) { from_value(member, out.*(field.member)); });
      seen |= std::uint64_t{1} << index;
    }
    detail::report_missing_required<R>(seen);
    return;
  }
  if (value.is_array()) {
    static_assert(detail::omitted_fields_come_last<R>());
    const std::size_t count = value.size();
    for (std::size_t i = 0; i < detail::array_field_count<R>; ++i) {
      detail::visit_field_at<R>(i, [&](const auto& field) {
        if (i < count) {
          from_value(value[i], out.*(field.member));
        } else if (field.is_required) {
          throw JsonError(invalid_length(i, detail::struct_expectation<R>() + " with " +
                                                std::to_string(detail::array_field_count<R>) +
                                                " elements"));
        }
      });
    }
    if (count > detail::array_field_count<R>) {
      throw JsonError(invalid_length(count, "fewer elements in array"));
    }
    return;
  }
  throw JsonError(invalid_type(describe_value(value), detail::struct_expectation<R>()));
}

template <class T>
T read_value_as(const nlohmann::json& value) {
  T out{};
  from_value(value, out);
  return out;
}

// ---- Writing ----

inline void write(Writer& out, const std::string& value) {
  out.string(value);
}

inline void write(Writer& out, bool value) {
  out.boolean(value);
}

inline void write(Writer& out, std::int64_t value) {
  out.number(value);
}

template <class T>
void write(Writer& out, const std::optional<T>& value) {
  if (value) {
    write(out, *value);
  } else {
    out.null();
  }
}

template <RecordType R>
void write(Writer& out, const R& record);

template <class T>
void write(Writer& out, const std::vector<T>& values) {
  out.begin_array();
  for (const auto& value : values)
    write(out, value);
  out.end_array();
}

template <RecordType R, class Member>
void write_field(Writer& out, const R& record, const Field<R, Member>& field) {
  if (field.omitted_at_default) {
    static const R defaults{};
    if (record.*(field.member) == defaults.*(field.member)) return;
  }
  out.key(field.key);
  write(out, record.*(field.member));
}

template <RecordType R>
void write(Writer& out, const R& record) {
  out.begin_object();
  std::apply([&](const auto&... field) { (write_field(out, record, field), ...); },
             RecordSchema<R>::fields);
  out.end_object();
}

template <class T>
std::string to_text(const T& value, Writer::Layout layout) {
  Writer out(layout);
  write(out, value);
  return out.take();
}

}  // namespace velto::json
