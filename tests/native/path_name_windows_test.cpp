// Folder names of Windows paths, as the folder picker and the agent tools show them: a root,
// however it is written (drive, UNC share, verbatim \\?\ forms, device), has no name of its own
// and is shown whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/store.hpp"
#include "support/path_name.hpp"

namespace velto {
namespace {

TEST(WindowsPathName, RootsHaveNoLastComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(C:\)", ""},
      {"C:/", ""},
      {"C:", ""},
      {R"(C:\Users\me\项目 β\)", "项目 β"},
      {"C:/Users/me/app", "app"},
      {R"(C:\Users\me\..)", ""},
      {R"(\\server\share)", ""},
      {R"(\\server\share\)", ""},
      {R"(\\server\share\work\app)", "app"},
      {"//server/share/app", "app"},
      {R"(\\?\C:\)", ""},
      {R"(\\?\C:\Users\app)", "app"},
      // Verbatim paths take only '\' as a separator.
      {R"(\\?\C:\Users\a/b)", "a/b"},
      {R"(\\?\UNC\server\share)", ""},
      {R"(\\?\UNC\server\share\app)", "app"},
      {R"(\\?\Volume{0b1c}\)", ""},
      {R"(\\.\PIPE\name)", "name"},
      {R"(\\.\COM1)", ""},
      {R"(relative\app\.)", "app"},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(last_component(path), name) << path;
  }
}

TEST(WindowsPathName, FilterDirsNamesRootsByTheWholeGivenText) {
  const std::vector<FolderEntry> entries = filter_dirs({
      R"(C:\)",
      "C:/windows/",
      R"(C:\windows\system32\..)",
      R"(\\?\C:\windows)",
      R"(\\?\C:\no such folder)",
      R"(C:\windows\win.ini)",
  });
  const std::vector<FolderEntry> expected = {
      {R"(C:\)", R"(C:\)"},
      {"C:/windows/", "windows"},
      {R"(C:\windows\system32\..)", R"(C:\windows\system32\..)"},
      {R"(\\?\C:\windows)", "windows"},
  };
  EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace velto
