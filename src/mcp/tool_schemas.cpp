/*
 * Builds the JSON Schema values that describe what the tools answer, composing small builders into
 * whole records. object() turns a list of name and schema pairs into a closed record, and the
 * shared records nest it with the scalar, array and nullable builders. Each call returns a fresh
 * value, so a caller may change its schema without touching another's.
 */
#include "mcp/tool_schemas.hpp"

namespace velto::mcp::schema {
namespace {

using nlohmann::json;

json project(bool detail) {
  json schema = object({
      {"category", object({{"id", nullable_string()}, {"name", string()}})},
      {"commands", array_of(object({{"command", string()}, {"name", string()}}))},
      {"editor", nullable(object({{"args", array_of(string())},
                                  {"command", string()},
                                  {"id", string()},
                                  {"name", string()}}))},
      {"id", string()},
      {"name", string()},
      {"path", string()},
  });
  // The extra member goes into both places by hand, because object() has already built them:
  // listed in properties alone it would be optional, and in required alone it would clash with
  // additionalProperties being false.
  if (detail) {
    schema["properties"]["description"] = string();
    schema["required"].push_back("description");
  }
  return schema;
}

}  // namespace

json string() {
  return json{{"type", "string"}};
}

json nullable_string() {
  return json{{"type", json::array({"string", "null"})}};
}

json count() {
  return json{{"type", "integer"}, {"minimum", 0}};
}

json nullable_count() {
  return json{{"type", json::array({"integer", "null"})}, {"minimum", 0}};
}

json boolean() {
  return json{{"type", "boolean"}};
}

json array_of(json items) {
  return json{{"type", "array"}, {"items", std::move(items)}};
}

// Names must differ within one call: a repeated name would overwrite its property but stand twice
// in required.
json object(std::initializer_list<std::pair<std::string_view, json>> members) {
  json properties = json::object();
  json required = json::array();
  for (const auto& [name, member] : members) {
    properties[std::string(name)] = member;
    required.push_back(name);
  }
  return json{{"type", "object"},
              {"properties", std::move(properties)},
              {"required", std::move(required)},
              {"additionalProperties", false}};
}

// Widening the type is enough, since properties and required apply to objects and do not constrain
// a null.
json nullable(json object_schema) {
  object_schema["type"] = json::array({"object", "null"});
  return object_schema;
}

json project_summary() {
  return project(false);
}

json project_detail() {
  return project(true);
}

json category() {
  return object({{"id", string()}, {"name", string()}, {"projectCount", count()}});
}

json editor() {
  return object({{"args", array_of(string())},
                 {"command", string()},
                 {"id", string()},
                 {"isDefault", boolean()},
                 {"name", string()}});
}

}  // namespace velto::mcp::schema
