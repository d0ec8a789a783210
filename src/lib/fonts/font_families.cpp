/*
 * Turns the names of single faces into the sorted list of families. Names are cleaned first, then
 * one becomes the face's main name and the rest join the aliases under it, so faces with the same
 * main name merge into one entry. The map and the sets do the sorting and drop duplicates.
 */
#include "fonts/font_families.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "support/white_space.hpp"

namespace velto {
namespace {

bool is_ascii(const std::string& name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::vector<FontFamily> group_font_families(const std::vector<FaceNames>& faces) {
  // std::string orders by bytes, which is also code-point order for UTF-8.
  std::map<std::string, std::set<std::string>> families;
  for (const FaceNames& face : faces) {
    std::vector<std::string> names;
    for (const std::string& raw : face) {
      std::string name(trim_white_space(raw));
      if (!name.empty() && name.front() != '.') names.push_back(std::move(name));
    }
    if (names.empty()) continue;
    // For the names "甲", "Alpha" and "Beta" the main name is "Alpha", and the other two become
    // aliases.
    const auto ascii = std::find_if(names.begin(), names.end(), is_ascii);
    const std::string main = ascii != names.end() ? *ascii : names.front();
    // Looking the name up creates its entry, so a family without aliases is listed too.
    std::set<std::string>& aliases = families[main];
    for (const std::string& name : names) {
      if (name != main) aliases.insert(name);
    }
  }
  std::vector<FontFamily> list;
  list.reserve(families.size());
  for (auto& [family, aliases] : families) {
    list.push_back({family, std::vector<std::string>(aliases.begin(), aliases.end())});
  }
  return list;
}

Result<std::vector<FontFamily>> list_installed_font_families() {
  auto faces = installed_font_faces();
  if (!faces) return fail("读取系统字体列表失败: " + faces.error());
  return group_font_families(faces.value());
}

}  // namespace velto
