// Edits of a PATH value: the installer's entry goes on and off, and every other character of
// the value stays where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/path_list.hpp"

namespace velto::install {
namespace {

// There is one entry more than there are separators, so an empty value gives one empty entry and a
// trailing semicolon gives an empty last one. Quotes stay part of the entry.
TEST(PathList, EntriesSplitAtSemicolonsOutsideQuotes) {
  const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> cases = {
      {L"", {L""}},
      {L"C:\\a", {L"C:\\a"}},
      {L"C:\\a;;%X%\\b;", {L"C:\\a", L"", L"%X%\\b", L""}},
      {L"\"C:\\a;b\";C:\\c", {L"\"C:\\a;b\"", L"C:\\c"}},
  };
  for (const auto& [value, entries] : cases) {
    // The entries are views into value, which must outlive them; they are copied into strings only
    // for the comparison.
    const std::vector<std::wstring_view> found = path_entries(value);
    EXPECT_EQ(std::vector<std::wstring>(found.begin(), found.end()), entries);
  }
  EXPECT_EQ(unquoted_entry(L"\"C:\\a;b\""), L"C:\\a;b");
  // A single quote has no partner, so nothing is stripped.
  EXPECT_EQ(unquoted_entry(L"\""), L"\"");
}

TEST(PathList, AnEntryGoesOnAtTheEndAndComesOffWithItsSeparator) {
  struct Case {
    std::wstring value;
    std::wstring added;  // with L"C:\\Velto" appended
  };
  // A value ending in a semicolon still ends in one afterwards: "C:\a;" becomes "C:\a;C:\Velto;",
  // without an empty entry in between.
  const std::vector<Case> cases = {
      {L"", L"C:\\Velto"},
      {L"%USERPROFILE%\\bin", L"%USERPROFILE%\\bin;C:\\Velto"},
      {L"C:\\a;", L"C:\\a;C:\\Velto;"},
      {L"C:\\a;;\"C:\\b;c\"", L"C:\\a;;\"C:\\b;c\";C:\\Velto"},
  };
  const auto is_velto = [](std::wstring_view entry) { return entry == L"C:\\Velto"; };
  for (const Case& c : cases) {
    const std::wstring added = path_with_entry(c.value, L"C:\\Velto");
    EXPECT_EQ(added, c.added);
    // Off again, the value is as it was.
    EXPECT_EQ(path_without_entries(added, is_velto), c.value);
  }
  // An entry that contains a semicolon is quoted, or it would be read back as two.
  EXPECT_EQ(path_with_entry(L"C:\\a", L"D:\\x;y\\Velto"), L"C:\\a;\"D:\\x;y\\Velto\"");
  // All three matches go, at the start, middle and end, but the empty entry before C:\b stays,
  // hence the double semicolon.
  EXPECT_EQ(path_without_entries(L"C:\\Velto;C:\\a;C:\\Velto;;C:\\b;C:\\Velto", is_velto),
            L"C:\\a;;C:\\b");
  EXPECT_EQ(path_without_entries(L"C:\\a;C:\\Velto;", is_velto), L"C:\\a;");
}

TEST(PathList, LongValuesKeepEveryCharacter) {
  std::wstring value;
  for (int i = 0; i < 200; ++i)
    value += L"C:\\Tools\\工具 " + std::to_wstring(i) + L";";
  value += L"%LOCALAPPDATA%\\Microsoft\\WindowsApps";
  // Guards the test itself: the 200 entries must really make a long value, here 3126 characters.
  ASSERT_GT(value.size(), 2000u);
  const std::wstring added = path_with_entry(value, L"C:\\Velto");
  EXPECT_EQ(added, value + L";C:\\Velto");
  EXPECT_EQ(
      path_without_entries(added, [](std::wstring_view entry) { return entry == L"C:\\Velto"; }),
      value);
}

}  // namespace
}  // namespace velto::install
