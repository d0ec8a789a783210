/*
 * Accepts an address only when its scheme, cut out and lowercased by scheme_of, equals an entry of
 * a fixed list; a missing scheme and an unlisted one end in the same error.
 */
#include "launch/openable_address.hpp"

#include <array>
#include <optional>
#include <string>

namespace velto::launch {
namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto", "tel"};

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The scheme in lower case, or nothing when the text does not begin with one.
std::optional<std::string> scheme_of(std::string_view address) {
  if (address.empty() || !is_letter(address.front())) return std::nullopt;
  std::string scheme;
  for (const char c : address) {
    if (c == ':') return scheme;
    // A "/" or blank before the first colon ends the scan, so "example.com/a:b" has no scheme,
    // while "localhost:80" yields "localhost", which the list lacks.
    if (!is_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::nullopt;
}

}  // namespace

Status check_openable_address(std::string_view address) {
  const std::optional<std::string> scheme = scheme_of(address);
  if (scheme) {
    for (const std::string_view openable : kOpenableSchemes) {
      if (*scheme == openable) return {};
    }
  }
  return fail("无法打开链接: 只能打开 http、https、mailto 或 tel 地址");
}

}  // namespace velto::launch
