/*
 * Reads the system's font families through DirectWrite and gives one list of UTF-8 names for each
 * face, US-English names first. Released objects hold the COM references, from the factory down to
 * the names of a family, and let go of them at the end of their scope. Failing to get the factory
 * or the collection fails the whole call, while a family or name that cannot be read is skipped.
 */
#include <dwrite.h>
#include <windows.h>

#include <string>

#include "fonts/font_families.hpp"
#include "support/os_error.hpp"

namespace velto {
namespace {

// Owns one COM reference. Keep it in the scope that filled it, since a copy would release the same
// reference twice.
template <class T>
struct Released {
  T* pointer = nullptr;
  ~Released() {
    if (pointer) pointer->Release();
  }
  // Gives a COM call the place to store its pointer. A pointer already held would be overwritten
  // without a release, so fill each object once.
  T** out() { return &pointer; }
  T* operator->() const { return pointer; }
};

std::string utf8(const std::wstring& wide) {
  // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here.
  if (wide.empty()) return {};
  // The first call only measures and the second one writes. The length is passed explicitly, so
  // the size counts no terminating zero.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

Failure failure_of(HRESULT result) {
  return fail(os_error_text(std::error_code(static_cast<int>(result), std::system_category())));
}

}  // namespace

Result<std::vector<FaceNames>> installed_font_faces() {
  Released<IDWriteFactory> factory;
  HRESULT result = DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(factory.out()));
  if (FAILED(result)) return failure_of(result);
  Released<IDWriteFontCollection> collection;
  // Checking for updates makes fonts installed since the factory was made count.
  result = factory->GetSystemFontCollection(collection.out(), TRUE);
  if (FAILED(result)) return failure_of(result);

  std::vector<FaceNames> faces;
  const UINT32 family_count = collection->GetFontFamilyCount();
  for (UINT32 f = 0; f < family_count; ++f) {
    Released<IDWriteFontFamily> family;
    if (FAILED(collection->GetFontFamily(f, family.out()))) continue;
    Released<IDWriteLocalizedStrings> names;
    if (FAILED(family->GetFamilyNames(names.out()))) continue;
    FaceNames english;
    FaceNames others;
    for (UINT32 n = 0; n < names->GetCount(); ++n) {
      UINT32 length = 0;
      UINT32 locale_length = 0;
      if (FAILED(names->GetStringLength(n, &length)) ||
          FAILED(names->GetLocaleNameLength(n, &locale_length))) {
        continue;
      }
      // DirectWrite reports lengths without the terminating zero but needs room for it: a name of
      // 5 characters gets a buffer of 6 and is cut back to 5 below.
      std::wstring name(length + 1, L'\0');
      std::wstring locale(locale_length + 1, L'\0');
      if (FAILED(names->GetString(n, name.data(), length + 1)) ||
          FAILED(names->GetLocaleName(n, locale.data(), locale_length + 1))) {
        continue;
      }
      name.resize(length);
      locale.resize(locale_length);
      (_wcsicmp(locale.c_str(), L"en-us") == 0 ? english : others).push_back(utf8(name));
    }
    english.insert(english.end(), others.begin(), others.end());
    // Every face of the family declares the same names; one entry per face keeps the
    // grouping the same as on other platforms.
    const UINT32 font_count = family->GetFontCount();
    // A family that reports no faces still gives one entry, so its names are not lost.
    for (UINT32 i = 0; i < std::max<UINT32>(font_count, 1); ++i)
      faces.push_back(english);
  }
  return faces;
}

}  // namespace velto
