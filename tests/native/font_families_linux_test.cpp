// The real font configuration, pointed at a folder of our own so the result is known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fonts/font_families.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the object's lifetime. The name is kept as a bare pointer, so
// it must outlive the object, as a string literal does.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that was absent before is removed again, since an empty value is not the same
      // as none.
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(InstalledFonts, ListsTheFontsOfTheConfiguredFolders) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  ASSERT_TRUE(fs::exists(dejavu / "DejaVuSans.ttf")) << "scripts/setup installs fonts-dejavu-core";
  testing::TemporaryFolder temp;
  fs::create_directories(temp.path() / "fonts");
  fs::copy_file(dejavu / "DejaVuSans.ttf", temp.path() / "fonts" / "DejaVuSans.ttf");
  fs::copy_file(dejavu / "DejaVuSans-Bold.ttf", temp.path() / "fonts" / "DejaVuSans-Bold.ttf");
  testing::write_bytes(temp.path() / "not-a-font.ttf", "plain text");
  // Plain text under a font's file name, inside the configured folder: it must neither fail the
  // listing nor appear in it.
  fs::copy_file(temp.path() / "not-a-font.ttf", temp.path() / "fonts" / "broken.ttf");
  testing::write_bytes(temp.path() / "fonts.conf",
                       "<?xml version=\"1.0\"?><fontconfig><dir>" +
                           (temp.path() / "fonts").string() + "</dir><cachedir>" +
                           (temp.path() / "cache").string() + "</cachedir></fontconfig>");
  // Declared after temp, so it is destroyed first and the variable is restored before the folder
  // it points into goes.
  ScopedEnvironment config("FONTCONFIG_FILE", (temp.path() / "fonts.conf").string());

  const auto families = list_installed_font_families();
  ASSERT_TRUE(families.ok()) << families.error();
  // The regular and the bold file are two faces of one family, so a single entry is expected.
  const std::vector<FontFamily> expected = {{"DejaVu Sans", {}}};
  EXPECT_EQ(families.value(), expected);

  fs::remove_all(temp.path() / "fonts");
  fs::create_directories(temp.path() / "fonts");
  // The second call must notice that the folder is now empty, and an empty list counts as success.
  const auto none = list_installed_font_families();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.value().empty());
}

}  // namespace
}  // namespace velto
