/*
 * Edits the user's PATH in the registry without touching entries that name other folders. Both
 * public functions bring their folder to one spelling and pass a lambda to change_user_path, which
 * opens the key, reads the value, lets the lambda decide and writes only when it returns a new
 * value. Entries are expanded and normalized just for comparing; the stored text keeps its own
 * spelling and its registry type.
 */
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "install/path_list.hpp"
#include "install/user_path.hpp"
#include "support/os_error.hpp"

namespace velto::install {
namespace {

constexpr const wchar_t* kEnvironmentKey = L"Environment";
constexpr const wchar_t* kPathValue = L"Path";

Failure registry_failure(const std::string& doing, LSTATUS status) {
  return fail("Cannot " + doing + " the user's PATH: " +
              os_error_text(std::error_code(static_cast<int>(status), std::system_category())));
}

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct PathValue {
  std::wstring text;
  DWORD type = REG_EXPAND_SZ;
};

// The value as stored, or none when there is no such value.
Result<std::optional<PathValue>> read_path(HKEY key) {
  PathValue value;
  DWORD size = 0;
  for (;;) {
    // With no buffer, this call reports just the type and the size in bytes.
    LSTATUS status = RegQueryValueExW(key, kPathValue, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<PathValue>();
    if (status != ERROR_SUCCESS) return registry_failure("read", status);
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
      return fail("The user's PATH is not text (registry type " + std::to_string(value.type) +
                  "); it is left as it is");
    }
    // The size is in bytes and the text in UTF-16 units, with one unit to spare: 10 bytes give 6
    // units, so 12 bytes are offered to the second read.
    value.text.assign(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(value.text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, kPathValue, nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.text.data()), &read);
    // Another program changed it between the two reads: read it again.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return registry_failure("read", status);
    // The second read sets the real byte count, which can be smaller than the buffer.
    value.text.resize(read / sizeof(wchar_t));
    // Stored text usually ends with its NUL, but need not.
    while (!value.text.empty() && value.text.back() == L'\0')
      value.text.pop_back();
    return std::optional<PathValue>(std::move(value));
  }
}

Status write_path(HKEY key, const PathValue& value) {
  LSTATUS status = ERROR_SUCCESS;
  // An empty text stands for no value at all; finding it already gone counts as success.
  if (value.text.empty()) {
    status = RegDeleteValueW(key, kPathValue);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  } else {
    // The byte count must include the closing NUL: 4 characters are stored as 10 bytes.
    status = RegSetValueExW(key, kPathValue, 0, value.type,
                            reinterpret_cast<const BYTE*>(value.text.c_str()),
                            static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
  }
  if (status != ERROR_SUCCESS) return registry_failure("change", status);
  // Explorer rereads the environment on this message, so that programs it starts from now on
  // see the change; a program that does not answer within five seconds is not waited for.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return {};
}

// Replaces %NAME% references by their values in this process's environment. When expansion fails,
// or the result has outgrown the measured size by the second call, the text comes back unexpanded.
std::wstring expanded(std::wstring_view text) {
  const std::wstring source(text);
  const DWORD size = ExpandEnvironmentStringsW(source.c_str(), nullptr, 0);
  if (size == 0) return source;
  std::wstring result(size, L'\0');
  const DWORD written = ExpandEnvironmentStringsW(source.c_str(), result.data(), size);
  if (written == 0 || written > size) return source;
  // The returned count includes the NUL, which the string must not keep.
  result.resize(written - 1);
  return result;
}

// A folder in one spelling: absolute, with '\' separators, no "." or ".." parts and no
// separator at the end.
std::wstring normal_folder(const std::wstring& folder) {
  std::wstring full = folder;
  // Asked with no buffer, the call returns the size with the NUL; once it succeeds with one, it
  // returns the length without it. A count of `size` or more therefore means failure, and the
  // folder is kept as given.
  const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (size != 0) {
    full.assign(size, L'\0');
    const DWORD written = GetFullPathNameW(folder.c_str(), size, full.data(), nullptr);
    full.resize(written < size ? written : 0);
    if (full.empty()) full = folder;
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
    full.pop_back();
  return full;
}

// Compares ordinally and without regard to case, independent of the user's locale. A failed
// comparison returns 0, which is not CSTR_EQUAL, and so counts as different.
bool same_folder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a PATH entry names `folder` (already in its normal spelling).
bool names_folder(std::wstring_view entry, const std::wstring& folder, DWORD type) {
  const std::wstring_view text = unquoted_entry(entry);
  if (text.empty()) return false;
  // In a REG_SZ value percent signs are plain characters, so the entry is compared as written.
  const std::wstring written = type == REG_EXPAND_SZ ? expanded(text) : std::wstring(text);
  return same_folder(normal_folder(written), folder);
}

// `change` gets the stored value, or none, and returns the value to write; returning none leaves
// the registry alone and sends no broadcast.
template <class Change>
Status change_user_path(Change change) {
  RegistryKey key;
  const LSTATUS opened =
      RegCreateKeyExW(HKEY_CURRENT_USER, kEnvironmentKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.out(), nullptr);
  if (opened != ERROR_SUCCESS) return registry_failure("open", opened);
  Result<std::optional<PathValue>> stored = read_path(key.get());
  if (!stored) return stored.failure();
  const std::optional<PathValue> changed = change(stored.value());
  if (!changed) return {};
  return write_path(key.get(), *changed);
}

}  // namespace

Status add_to_user_path(const std::wstring& folder) {
  const std::wstring own = normal_folder(folder);
  return change_user_path([&](const std::optional<PathValue>& stored) -> std::optional<PathValue> {
    if (!stored) return PathValue{own, REG_EXPAND_SZ};
    for (const std::wstring_view entry : path_entries(stored->text)) {
      // One match is enough to leave the value as it is, so adding the same folder twice has no
      // further effect.
      if (names_folder(entry, own, stored->type)) return std::nullopt;
    }
    return PathValue{path_with_entry(stored->text, own), stored->type};
  });
}

Status remove_from_user_path(const std::wstring& folder) {
  const std::wstring own = normal_folder(folder);
  return change_user_path([&](const std::optional<PathValue>& stored) -> std::optional<PathValue> {
    if (!stored) return std::nullopt;
    std::wstring kept = path_without_entries(stored->text, [&](std::wstring_view entry) {
      return names_folder(entry, own, stored->type);
    });
    // Nothing matched, so the write and its broadcast are skipped. If the last entry was removed
    // instead, the empty text makes write_path delete the value.
    if (kept == stored->text) return std::nullopt;
    return PathValue{std::move(kept), stored->type};
  });
}

}  // namespace velto::install
