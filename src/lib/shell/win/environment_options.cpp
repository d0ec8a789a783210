/*
 * Builds the object a WebView2 environment takes its options from, with one custom scheme
 * registration inside it. make_environment_options fills in the registration first, then passes it
 * to the options object through the newer of its two interfaces. WebView2 later reads both objects
 * through their getters, which hand out task-allocated strings and arrays, and interface pointers
 * with a reference added; the reader has to free or release each of these. Setters write plain
 * members without a lock, so the values should be settled before the environment is created.
 */
#include "shell/win/environment_options.hpp"

#include <string>
#include <vector>

#include "shell/ui_request.hpp"

namespace velto::shell::win {
namespace {

// A copy the caller frees with CoTaskMemFree, as WebView2's getters hand out.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // One more for the terminator: "velto" takes 6 wide characters, 12 bytes. An empty string still
  // gets an allocation of its own, so success never leaves a null pointer.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

class SchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit SchemeRegistration(std::wstring name)
      : ComObject(IID_ICoreWebView2CustomSchemeRegistration), name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_out(name_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override {
    if (secure == nullptr) return E_POINTER;
    *secure = secure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL secure) override {
    secure_ = secure;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *count = static_cast<UINT32>(origins_.size());
    *origins = nullptr;
    // No origins is a success with count 0 and a null array. The scheme made below takes this
    // path, as nothing sets origins on it.
    if (origins_.empty()) return S_OK;
    *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(origins_.size() * sizeof(LPWSTR)));
    if (*origins == nullptr) return E_OUTOFMEMORY;
    // Each string is an allocation of its own besides the array, so the caller frees the strings
    // first and the array last.
    for (std::size_t i = 0; i < origins_.size(); ++i)
      copy_out(origins_[i], &(*origins)[i]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    // Copies the texts, so the caller's array need not outlive the call.
    origins_.assign(origins, origins + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override {
    if (has == nullptr) return E_POINTER;
    *has = has_authority_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL has) override {
    has_authority_ = has;
    return S_OK;
  }

 private:
  std::wstring name_;
  BOOL secure_ = FALSE;
  BOOL has_authority_ = FALSE;
  std::vector<std::wstring> origins_;
};

// Answers both option interfaces, which derive from IUnknown separately: WebView2 asks the one
// object it is given for the newer one.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4 {
 public:
  EnvironmentOptions() = default;
  ~EnvironmentOptions() = default;
  EnvironmentOptions(const EnvironmentOptions&) = delete;
  EnvironmentOptions& operator=(const EnvironmentOptions&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // The two bases sit at different addresses inside the object, so each answer needs its own
    // cast. IUnknown is always answered through the same base, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions4)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference, which the caller releases.
    AddRef();
    return S_OK;
  }
  // This one override serves both bases, so references taken through either interface share a
  // single count.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result is kept in a local because `references_` is gone once the object deletes itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // A null argument is stored as empty text, as a std::wstring cannot be built from a null
    // pointer. The other string setters do the same.
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    *count = static_cast<UINT32>(schemes_.size());
    *registrations = nullptr;
    if (schemes_.empty()) return S_OK;
    *registrations = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (*registrations == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      // One reference per pointer handed out, for the caller to release; `schemes_` keeps its own.
      // With one scheme the caller gets count 1 and an array of a single pointer, which it frees
      // with CoTaskMemFree.
      schemes_[i]->AddRef();
      (*registrations)[i] = schemes_[i].get();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
    // The new list replaces the earlier one rather than adding to it.
    schemes_.clear();
    for (UINT32 i = 0; i < count; ++i)
      schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::share(registrations[i]));
    return S_OK;
  }

 private:
  // Starts at one for whoever calls `new`: make_environment_options stores the raw pointer without
  // an AddRef, and starting at zero would make the first Release wrap around.
  std::atomic<ULONG> references_{1};
  std::wstring arguments_;
  std::wstring language_;
  // The same constant that runtime_version compares the installed runtime with, so the version
  // asked for here and the one checked at startup stay equal.
  std::wstring target_version_ = kMinimumRuntimeVersion;
  BOOL single_sign_on_ = FALSE;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options() {
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme;
  *scheme.put() = new SchemeRegistration(widen(kUiScheme));
  // A host, so the page's origin is velto://localhost as on Linux; secure, so the page keeps
  // what only secure contexts have (crypto.randomUUID, the clipboard, client hints). No other
  // origin may fetch from it.
  scheme->put_HasAuthorityComponent(TRUE);
  scheme->put_TreatAsSecure(TRUE);

  ComPtr<ICoreWebView2EnvironmentOptions> options;
  *options.put() = new EnvironmentOptions();
  ICoreWebView2CustomSchemeRegistration* schemes[] = {scheme.get()};
  // SetCustomSchemeRegistrations is declared on the newer interface only, hence the query; the
  // array itself is needed just for this call.
  options.as<ICoreWebView2EnvironmentOptions4>(IID_ICoreWebView2EnvironmentOptions4)
      ->SetCustomSchemeRegistrations(1, schemes);
  return options;
}

}  // namespace velto::shell::win
