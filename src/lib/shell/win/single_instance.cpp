#include "shell/win/single_instance.hpp"

#include <chrono>
#include <thread>
#include <utility>

namespace velto::shell::win {
namespace {

// "Local\": one Velto per logon session, as the session bus gives one on Linux.
constexpr const wchar_t* kMutexName = L"Local\\com.velto.app.window";
constexpr const wchar_t* kWindowClass = L"VeltoInstance";
constexpr const wchar_t* kWindowName = L"com.velto.app";
// Marks Velto's WM_COPYDATA, whose payload is one InstanceRequest as a DWORD.
constexpr ULONG_PTR kRequestTag = 0x56454C54;
constexpr LRESULT kTaken = 0x56454C54;
// Runs a request from the message loop after the sender's call returned.
constexpr UINT kRunRequest = WM_APP + 3;
// How long a later start waits for a Velto that holds the name but does not answer yet.
constexpr std::chrono::seconds kPatience{10};

bool is_request(DWORD value) {
  return value == static_cast<DWORD>(InstanceRequest::Raise) ||
         value == static_cast<DWORD>(InstanceRequest::OpenPalette);
}

// Hands the request to the running Velto's window; true once it took it.
bool hand_over(HWND running, InstanceRequest request) {
  DWORD process = 0;
  GetWindowThreadProcessId(running, &process);
  // This start is what the user just did: it may let the running Velto come to the front.
  AllowSetForegroundWindow(process);
  DWORD payload = static_cast<DWORD>(request);
  COPYDATASTRUCT data{kRequestTag, sizeof payload, &payload};
  DWORD_PTR answer = 0;
  const auto waited = std::chrono::milliseconds(kPatience).count();
  return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                             static_cast<UINT>(waited), &answer) != 0 &&
         static_cast<LRESULT>(answer) == kTaken;
}

}  // namespace

SingleInstance::Claim SingleInstance::claim(InstanceRequest request) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
  if (mutex == nullptr) return {Outcome::Alone, nullptr};
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // Abandoned: the Velto that held it ended without letting go; this one takes over.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      std::unique_ptr<SingleInstance> instance(new SingleInstance());
      instance->mutex_ = mutex;
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = window_procedure;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = kWindowClass;
      RegisterClassExW(&window_class);
      instance->window_ = CreateWindowExW(0, kWindowClass, kWindowName, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
      if (instance->window_ == nullptr) return {Outcome::Alone, nullptr};
      SetWindowLongPtrW(instance->window_, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(instance.get()));
      return {Outcome::First, std::move(instance)};
    }
    // Held by a running Velto, whose window appears a moment after it took the name.
    if (HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, kWindowName);
        running != nullptr && hand_over(running, request)) {
      CloseHandle(mutex);
      return {Outcome::HandedOver, nullptr};
    }
    if (waited == WAIT_FAILED || std::chrono::steady_clock::now() > give_up) {
      CloseHandle(mutex);
      return {Outcome::Alone, nullptr};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SingleInstance::~SingleInstance() {
  if (window_ != nullptr) DestroyWindow(window_);
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

void SingleInstance::listen(std::function<void(InstanceRequest)> on_request) {
  on_request_ = std::move(on_request);
  for (const InstanceRequest request : std::exchange(early_, {}))
    on_request_(request);
}

void SingleInstance::receive(InstanceRequest request) {
  if (on_request_) {
    on_request_(request);
  } else {
    early_.push_back(request);
  }
}

LRESULT CALLBACK SingleInstance::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
    DWORD request = 0;
    if (data == nullptr || data->dwData != kRequestTag || data->cbData != sizeof request) return 0;
    request = *static_cast<const DWORD*>(data->lpData);
    if (!is_request(request)) return 0;
    // Answered at once: the window's work happens after the sender has let go.
    PostMessageW(window, kRunRequest, request, 0);
    return kTaken;
  }
  if (self != nullptr && message == kRunRequest) {
    self->receive(static_cast<InstanceRequest>(w));
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace velto::shell::win
