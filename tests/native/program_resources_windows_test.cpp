// What Explorer, the taskbar and the system read from Velto's programs: the icon in every size
// they ask for, the version information, and the manifest that makes the window sharp at any
// scale and the text of the command line UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// The layout of an RT_GROUP_ICON resource.
#pragma pack(push, 2)
struct IconDirectory {
  WORD reserved;
  WORD type;
  WORD count;
};
// The packing matters here: the fields add up to 14 bytes, but the DWORD would otherwise pad the
// struct to 16 and each entry after the first would be read from the wrong place.
struct IconDirectoryEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// Returns the raw bytes of resource number 1 of the given type, or an empty string if there is
// none. The bytes are copied with their explicit size, so they may contain NULs and stay valid
// after the module is freed.
std::string resource_text(HMODULE module, LPCWSTR type) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), type);
  if (found == nullptr) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string(data, SizeofResource(module, found));
}

std::set<int> icon_sizes(HMODULE module) {
  std::set<int> sizes;
  const std::string group = resource_text(module, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (group.size() < sizeof(IconDirectory)) return sizes;
  const auto* directory = reinterpret_cast<const IconDirectory*>(group.data());
  // The entries follow the 6-byte header directly.
  const auto* entries = reinterpret_cast<const IconDirectoryEntry*>(directory + 1);
  for (WORD i = 0; i < directory->count; ++i) {
    if (entries[i].width != entries[i].height) continue;
    // A byte cannot hold 256, so the format writes that size as 0.
    sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
  }
  return sizes;
}

// Gives an empty string when the program has no version block or lacks the name, so a missing
// value shows up as a failed comparison. Only strings under the one language and code page key in
// the query are found.
std::string version_value(const std::wstring& program, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return {};
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return {};
  }
  // The reported length includes the terminating NUL, which is cut off; the test for 0 keeps the
  // unsigned subtraction from wrapping. The path conversion serves only to turn the wide text into
  // UTF-8.
  return path_to_utf8(fs::path(std::wstring(value, length > 0 ? length - 1 : 0)));
}

TEST(ProgramResources, BothProgramsCarryIconVersionAndManifest) {
  const fs::path folder = path_from_utf8(testing::velto_binary()).parent_path();
  for (const char* name : {"velto.exe", "velto-window.exe"}) {
    SCOPED_TRACE(name);
    const std::wstring program = (folder / name).wstring();
    // Mapped as data, the program's resources can be read without running its code or loading the
    // libraries it depends on.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

    const std::set<int> sizes = icon_sizes(module);
    // Further sizes in the icon are allowed; only a missing one fails.
    for (int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
      EXPECT_TRUE(sizes.contains(size)) << "no " << size << " px icon";
    }

    const std::string manifest = resource_text(module, MAKEINTRESOURCEW(24));  // RT_MANIFEST
    // The leading '>' and the closing tag pin the element's whole text, so a list such as
    // "PerMonitorV2, PerMonitor" would not match.
    for (const char* setting : {">PerMonitorV2</dpiAwareness>", ">UTF-8</activeCodePage>",
                                "Microsoft.Windows.Common-Controls"}) {
      EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
    }
    // The version checks below open the program by its path and no longer need the module.
    FreeLibrary(module);

    EXPECT_EQ(version_value(program, L"ProductName"), "Velto");
    EXPECT_EQ(version_value(program, L"ProductVersion"), VELTO_VERSION);
    EXPECT_EQ(version_value(program, L"FileVersion"), VELTO_VERSION);
    EXPECT_EQ(version_value(program, L"CompanyName"), "The Velto developers");
    EXPECT_EQ(version_value(program, L"OriginalFilename"), name);
  }
}

}  // namespace
}  // namespace velto
