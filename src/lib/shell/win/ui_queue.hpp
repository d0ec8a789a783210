#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace velto::shell::win {

// Hands work from any thread (the agent server's, the configuration watch's, a worker running a
// slow command) to the thread that made the queue, the window's UI thread, in the order it was
// posted. The thread wakes through a message to a message-only window of the queue's own, so
// nothing but PostMessageW touches a window from another thread; its message loop runs the
// jobs.
class UiQueue {
 public:
  UiQueue();
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // False when the message window could not be made (the system's error is then in
  // GetLastError()).
  bool ready() const { return window_ != nullptr; }
  // Callable from any thread; the job runs on the queue's thread.
  void post(std::function<void()> job);

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM, LPARAM);
  void run_jobs();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool wake_sent_ = false;
};

}  // namespace velto::shell::win
