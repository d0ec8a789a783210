#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Edits of a PATH value as the user's environment stores it: UTF-16 text on Windows, kept as wide
// text throughout so that whatever else it holds is written back unchanged. Plain text functions,
// so that every platform's tests can check them.
namespace velto::install {

// The entries of a PATH value, split at each ';' outside double quotes (an entry that holds a ';'
// is quoted), each exactly as written; empty entries included.
std::vector<std::wstring_view> path_entries(std::wstring_view value);

// `value` with `entry` as its last entry (before the ';' that may end the value), quoted when it
// holds a ';'; every other character of `value` stays where it was.
std::wstring path_with_entry(std::wstring_view value, std::wstring_view entry);

// `value` without the entries `is_removed` picks, each with one ';' beside it; every other
// character stays where it was.
std::wstring path_without_entries(std::wstring_view value,
                                  const std::function<bool(std::wstring_view)>& is_removed);

// An entry without the quotes around it.
std::wstring_view unquoted_entry(std::wstring_view entry);

}  // namespace velto::install
