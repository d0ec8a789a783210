#pragma once

#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/value.hpp"
#include "json/writer.hpp"
#include "test_support.hpp"

namespace velto::testing {

// A configuration folder of its own for agent requests, with a host that records events.
struct AgentFolder {
  TemporaryFolder folder;
  FolderHost host{folder.path()};

  std::filesystem::path file() const { return folder.path() / "velto.json"; }
  void store(std::string_view document) { write_bytes(file(), std::string(document)); }
  std::string stored() const { return read_bytes(file()); }
};

inline nlohmann::json parse(std::string_view text) {
  auto value = json::parse_value(text);
  if (!value) ADD_FAILURE() << "test JSON does not parse: " << value.error() << "\n" << text;
  return value ? value.value() : nlohmann::json();
}

// Ids the agent server makes differ on every run; tests see them as "<id>".
inline std::string without_fresh_ids(std::string text) {
  static const std::regex fresh_id("mcp-[0-9]+-[0-9]+");
  return std::regex_replace(text, fresh_id, "<id>");
}

// True when every member `expected` names has the expected value in `actual`; objects may
// carry further members, arrays and scalars must match whole.
inline bool has_members(const nlohmann::json& actual, const nlohmann::json& expected) {
  if (!expected.is_object()) {
    if (!expected.is_array()) return actual == expected;
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!has_members(actual[i], expected[i])) return false;
    }
    return true;
  }
  if (!actual.is_object()) return false;
  for (const auto& [name, value] : expected.items()) {
    const auto found = actual.find(name);
    if (found == actual.end() || !has_members(*found, value)) return false;
  }
  return true;
}

}  // namespace velto::testing
