/*
 * Checks how the names of font faces become a sorted list of families, first with made-up names
 * whose result is known, then with whatever fonts the machine has. The second test can therefore
 * check just the order and uniqueness.
 */
#include <gtest/gtest.h>

#include "fonts/font_families.hpp"

namespace velto {
namespace {

TEST(FontFamilies, GroupsFacesByMainName) {
  const std::vector<FaceNames> faces = {
      {"Noto Sans CJK SC", "思源黑体", "Noto Sans CJK SC"},
      {"Noto Sans CJK SC", "思源黑体 Bold"},
      {"霞鹜文楷"},
      {"  DejaVu Sans  "},
      {"DejaVu Sans"},
      {"dejavu sans"},
      {".SF NS Text", "  ", ""},
      {},
      {"Zeta"},
      {"alpha"},
      {"仿宋", "FangSong"},
  };
  // Order and identity follow the exact characters: "Zeta" sorts before "alpha", and "dejavu sans"
  // stays apart from "DejaVu Sans". "FangSong" leads although its face lists it second.
  const std::vector<FontFamily> expected = {
      {"DejaVu Sans", {}},
      {"FangSong", {"仿宋"}},
      {"Noto Sans CJK SC", {"思源黑体", "思源黑体 Bold"}},
      {"Zeta", {}},
      {"alpha", {}},
      {"dejavu sans", {}},
      {"霞鹜文楷", {}},
  };
  EXPECT_EQ(group_font_families(faces), expected);
  EXPECT_TRUE(group_font_families({}).empty());
}

TEST(FontFamilies, InstalledListIsSortedAndUnique) {
  const auto families = list_installed_font_families();
  ASSERT_TRUE(families.ok()) << families.error();
#ifdef _WIN32
  // DirectWrite always knows the system's fonts (Wine ships its own).
  EXPECT_FALSE(families.value().empty());
#endif
  for (std::size_t i = 1; i < families.value().size(); ++i) {
    // Strictly less, so a duplicate fails as well as a wrong order.
    EXPECT_LT(families.value()[i - 1].family, families.value()[i].family);
  }
}

}  // namespace
}  // namespace velto
