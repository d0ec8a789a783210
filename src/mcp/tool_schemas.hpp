#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

// Building blocks of the schemas that describe what the tools answer. The answers are exact
// records: every member is always present, and nothing else is, so each object schema requires
// all its members and admits no others; a client that validates results then notices any drift
// between a tool and its schema.
namespace velto::mcp::schema {

nlohmann::json string();
nlohmann::json nullable_string();
nlohmann::json count();
nlohmann::json nullable_count();
nlohmann::json boolean();
nlohmann::json array_of(nlohmann::json items);
nlohmann::json object(std::initializer_list<std::pair<std::string_view, nlohmann::json>> members);
// The same record, or null in its place.
nlohmann::json nullable(nlohmann::json object_schema);

// The records the tools share: a project as listed and in detail, a category with its count, an
// editor as list_editors gives it.
nlohmann::json project_summary();
nlohmann::json project_detail();
nlohmann::json category();
nlohmann::json editor();

}  // namespace velto::mcp::schema
