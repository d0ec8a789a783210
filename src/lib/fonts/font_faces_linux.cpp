/*
 * Asks fontconfig for every font it knows and turns each one into a list of its family names,
 * English names moved to the front. group_font_families relies on that order when it picks a main
 * name. Each fontconfig object sits in a unique_ptr with its own destroy function, so an early
 * return frees whatever was made before it.
 */
#include <fontconfig/fontconfig.h>

#include <memory>

#include "fonts/font_families.hpp"

namespace velto {

Result<std::vector<FaceNames>> installed_font_faces() {
  // A configuration of our own for each call: the list is read afresh, and nothing is shared
  // with other threads that may be listing at the same time.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                               &FcConfigDestroy);
  if (!config) return fail("fontconfig 无法加载字体配置");
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                  &FcPatternDestroy);
  // The empty pattern matches every font. fontconfig returns one result for each distinct set of
  // these values, so style and file keep faces of the same family apart.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FILE, nullptr), &FcObjectSetDestroy);
  if (!pattern || !objects) return fail("fontconfig 内存不足");
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(config.get(), pattern.get(), objects.get()), &FcFontSetDestroy);
  // No set at all counts as no fonts, not as a failure.
  if (!fonts) return std::vector<FaceNames>{};

  std::vector<FaceNames> faces;
  faces.reserve(static_cast<std::size_t>(fonts->nfont));
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* face = fonts->fonts[i];
    FaceNames english;
    FaceNames others;
    FcChar8* name = nullptr;
    // Names and languages run in parallel: language n belongs to name n. A name without a language
    // goes to the others.
    for (int n = 0; FcPatternGetString(face, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      FcChar8* language = nullptr;
      const bool is_english =
          FcPatternGetString(face, FC_FAMILYLANG, n, &language) == FcResultMatch &&
          (FcStrCmpIgnoreCase(language, reinterpret_cast<const FcChar8*>("en")) == 0 ||
           FcStrCmpIgnoreCase(language, reinterpret_cast<const FcChar8*>("en-us")) == 0);
      (is_english ? english : others).emplace_back(reinterpret_cast<const char*>(name));
    }
    english.insert(english.end(), others.begin(), others.end());
    faces.push_back(std::move(english));
  }
  return faces;
}

}  // namespace velto
