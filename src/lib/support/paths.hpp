#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velto {

// Texts in Velto are UTF-8; these keep that true for paths on every platform (a narrow string
// means the ANSI code page to the Windows file system).
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace velto
