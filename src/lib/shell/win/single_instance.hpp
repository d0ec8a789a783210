#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

namespace velto::shell::win {

// What a later start of Velto asks of the one already running.
enum class InstanceRequest { Raise, OpenPalette };

// The session's one Velto window, as GtkApplication keeps it on Linux: the first start holds a
// named mutex of the session and a message-only window that later starts find, hand their
// request to and leave. Everything here runs on the thread that claimed.
class SingleInstance {
 public:
  enum class Outcome {
    // This process is the session's Velto.
    First,
    // The running Velto took the request; this process ends.
    HandedOver,
    // Neither: another user's Velto holds the name in this session, or the system refused. The
    // start opens a window of its own, as every start did before.
    Alone,
  };
  struct Claim {
    Outcome outcome;
    std::unique_ptr<SingleInstance> instance;  // set for `First`
  };

  // Becomes the session's Velto, or hands `request` to the one that is. A Velto that holds the
  // name but is still starting is waited for a few seconds.
  static Claim claim(InstanceRequest request);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Requests of later starts run `on_request` from this thread's message loop, never inside the
  // sender's call; those that came before are run now.
  void listen(std::function<void(InstanceRequest)> on_request);

 private:
  SingleInstance() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void receive(InstanceRequest request);

  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
  std::function<void(InstanceRequest)> on_request_;
  std::vector<InstanceRequest> early_;
};

}  // namespace velto::shell::win
