#pragma once

// What the WebView2 SDK's C++ users get from WRL, which mingw-w64 does not have: an owning
// pointer to a COM object and completion or event handlers made from lambdas. The interfaces
// themselves are the SDK's (WebView2.h).
#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velto::shell::win {

// Holds one reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes a new reference to an object handed in by a callback.
  static ComPtr share(T* object) {
    ComPtr owned;
    owned.object_ = object;
    if (object != nullptr) object->AddRef();
    return owned;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For the out parameter of a call that hands over a reference.
  T** put() {
    reset();
    return &object_;
  }
  void reset() {
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }
  // The same object seen through another interface, or empty when it has none.
  template <typename U>
  ComPtr<U> as(const IID& iid) const {
    ComPtr<U> other;
    if (object_ != nullptr) object_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* object_ = nullptr;
};

// The reference counting and QueryInterface of a COM class with one interface besides IUnknown.
template <typename Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& iid_;
  std::atomic<ULONG> references_{1};
};

template <typename Interface, typename Invoke = decltype(&Interface::Invoke)>
class Handler;

// A WebView2 handler interface (one Invoke) answered by a function with Invoke's parameters.
template <typename Interface, typename... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface> {
 public:
  Handler(const IID& iid, std::function<HRESULT(Args...)> function)
      : ComObject<Interface>(iid), function_(std::move(function)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  std::function<HRESULT(Args...)> function_;
};

// A new handler object, owned by the pointer; WebView2 takes its own reference when it is
// registered.
template <typename Interface, typename Function>
ComPtr<Interface> make_handler(const IID& iid, Function function) {
  ComPtr<Interface> handler;
  *handler.put() = new Handler<Interface>(iid, std::move(function));
  return handler;
}

// Text between Velto (UTF-8) and Windows (UTF-16). A name with an unpaired surrogate has no
// UTF-8 form: `narrow` then answers false.
std::wstring widen(std::string_view text);
bool narrow(std::wstring_view text, std::string& out);

// Takes a string WebView2 allocated with CoTaskMemAlloc, and frees it.
std::string take_string(LPWSTR text);

// The system's text for a failed call, as every native error reads.
std::string hresult_text(HRESULT result);

}  // namespace velto::shell::win
