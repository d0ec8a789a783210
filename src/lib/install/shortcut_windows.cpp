/*
 * Stamps an application identity into an existing shortcut file through COM. The file is loaded
 * into a shell link object, that same object is asked for its property store, and the changed
 * property is committed and saved back to the same path. The first step that fails ends the work
 * with a Failure, and the guard types release what was acquired by then.
 */
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

#include <system_error>

#include "install/shortcut.hpp"
#include "support/os_error.hpp"

namespace velto::install {
namespace {

// PKEY_AppUserModel_ID, spelled out: the import library has no definition of it.
constexpr PROPERTYKEY kAppUserModelId = {
    {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 5};

template <class Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  // Does not release a pointer already held, so call it once, on an empty ComPointer.
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

Failure shortcut_failure(HRESULT result) {
  return fail("Cannot give the Start-menu shortcut Velto's identity: " +
              os_error_text(std::error_code(static_cast<int>(result), std::system_category())));
}

class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE, for a thread where COM was already initialized, also succeeds and needs its own
    // CoUninitialize; a failed call must not get one.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

}  // namespace

Status set_shortcut_app_id(const std::wstring& shortcut, const std::wstring& app_id) {
  // Declared first so that it is destroyed last: the interfaces below must be released before
  // CoUninitialize.
  const ComApartment apartment;
  ComPointer<IShellLinkW> link;
  HRESULT result =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out());
  if (FAILED(result)) return shortcut_failure(result);
  ComPointer<IPersistFile> file;
  result = link->QueryInterface(IID_IPersistFile, file.out());
  if (FAILED(result)) return shortcut_failure(result);
  result = file->Load(shortcut.c_str(), STGM_READWRITE);
  if (FAILED(result)) return shortcut_failure(result);
  ComPointer<IPropertyStore> properties;
  result = link->QueryInterface(IID_IPropertyStore, properties.out());
  if (FAILED(result)) return shortcut_failure(result);
  PROPVARIANT value;
  PropVariantInit(&value);
  // The variant only borrows the buffer of app_id, so it must not go to PropVariantClear, which
  // would free that buffer.
  value.vt = VT_LPWSTR;
  // SetValue copies the text.
  value.pwszVal = const_cast<wchar_t*>(app_id.c_str());
  result = properties->SetValue(kAppUserModelId, value);
  // Commit comes before Save, because Save writes out the link object as it stands at that moment.
  if (SUCCEEDED(result)) result = properties->Commit();
  if (SUCCEEDED(result)) result = file->Save(shortcut.c_str(), TRUE);
  if (FAILED(result)) return shortcut_failure(result);
  return {};
}

}  // namespace velto::install
