#pragma once

#include <string>
#include <vector>

#include "json/record.hpp"
#include "support/result.hpp"

namespace velto {

struct FontFamily {
  std::string family;
  std::vector<std::string> aliases;
  bool operator==(const FontFamily&) const = default;
};

// The family names of one installed font face, as the font declares them, the US-English name
// first where the font has one.
using FaceNames = std::vector<std::string>;

// One entry per main name, ascending by bytes. The main name of a face is its first name made
// of ASCII characters only (else its first name); its other names become aliases. Names are
// trimmed; blank names and names starting with "." (hidden system faces) are left out.
std::vector<FontFamily> group_font_families(const std::vector<FaceNames>& faces);

// Every installed face's family names, read afresh from the system's font configuration.
Result<std::vector<FaceNames>> installed_font_faces();

// The list the settings dialog offers; errors carry the prefix the page shows.
Result<std::vector<FontFamily>> list_installed_font_families();

}  // namespace velto

namespace velto::json {

template <>
struct RecordSchema<FontFamily> {
  static constexpr std::string_view name = "FontFamily";
  static constexpr auto fields = std::make_tuple(required("family", &FontFamily::family),
                                                 required("aliases", &FontFamily::aliases));
};

}  // namespace velto::json
