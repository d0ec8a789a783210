#include "shell/win/ui_queue.hpp"

#include <utility>

namespace velto::shell::win {
namespace {

constexpr UINT kRunJobs = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"VeltoUiQueue";

void register_window_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  // A second queue finds the class registered; that is fine.
  RegisterClassExW(&window_class);
}

}  // namespace

UiQueue::UiQueue() {
  register_window_class(window_procedure);
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiQueue::~UiQueue() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void UiQueue::post(std::function<void()> job) {
  const std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // One wake-up for any number of jobs: the thread takes all that are there when it wakes.
  if (!wake_sent_ && window_ != nullptr) wake_sent_ = PostMessageW(window_, kRunJobs, 0, 0) != 0;
}

void UiQueue::run_jobs() {
  std::deque<std::function<void()>> jobs;
  {
    const std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
    wake_sent_ = false;
  }
  // Run outside the lock: a job may post again, and jobs posted meanwhile wait for the next
  // wake-up, behind these.
  for (auto& job : jobs)
    job();
}

LRESULT CALLBACK UiQueue::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kRunJobs) {
    auto* queue = reinterpret_cast<UiQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) queue->run_jobs();
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace velto::shell::win
