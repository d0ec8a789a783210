/*
 * Splits, extends and trims PATH text without normalising it. Splitting gives views into the
 * caller's text, quotes included, so that text must outlive them; removal joins the kept views
 * again with ';'.
 */
#include "install/path_list.hpp"

namespace velto::install {

std::vector<std::wstring_view> path_entries(std::wstring_view value) {
  std::vector<std::wstring_view> entries;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == L'"') quoted = !quoted;
    if (value[i] == L';' && !quoted) {
      entries.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  // What follows the last separator is an entry even when empty: a;"b;c"; gives a, "b;c" and an
  // empty one, and an empty value gives one empty entry.
  entries.push_back(value.substr(start));
  return entries;
}

std::wstring path_with_entry(std::wstring_view value, std::wstring_view entry) {
  // Before a ';' that ends the value, so that taking the entry off again gives back the value
  // exactly.
  const bool ends_with_separator = !value.empty() && value.back() == L';';
  // Adding c to a;b; gives a;b;c; and adding it to an empty value gives just c.
  std::wstring result(ends_with_separator ? value.substr(0, value.size() - 1) : value);
  if (!value.empty()) result += L';';
  if (entry.find(L';') == std::wstring_view::npos) {
    result += entry;
  } else {
    result += L'"';
    result += entry;
    result += L'"';
  }
  if (ends_with_separator) result += L';';
  return result;
}

std::wstring path_without_entries(std::wstring_view value,
                                  const std::function<bool(std::wstring_view)>& is_removed) {
  std::wstring result;
  // An empty result cannot stand in for this flag: the first kept entry may itself be empty, and
  // its ';' would be lost.
  bool first = true;
  for (const std::wstring_view entry : path_entries(value)) {
    if (is_removed(entry)) continue;
    if (!first) result += L';';
    result += entry;
    first = false;
  }
  return result;
}

std::wstring_view unquoted_entry(std::wstring_view entry) {
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
    return entry.substr(1, entry.size() - 2);
  }
  return entry;
}

}  // namespace velto::install
