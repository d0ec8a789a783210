// The Windows window's hand-over to its UI thread: events from the agent server's and the
// configuration watch's threads and the answers of slow commands must reach the page on the UI
// thread, each thread's in the order it sent them.
#include "shell/win/ui_queue.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace velto::shell::win {
namespace {

// Runs this thread's message loop until `done` or the time is up.
template <typename Done>
bool pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  MSG message;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
  }
  return true;
}

TEST(UiQueue, RunsJobsFromOtherThreadsOnItsOwnThreadInTheOrderEachThreadPosted) {
  UiQueue queue;
  ASSERT_TRUE(queue.ready());
  constexpr int kThreads = 4;
  constexpr int kJobsPerThread = 500;
  const DWORD ui_thread = GetCurrentThreadId();
  std::vector<std::pair<int, int>> ran;
  bool all_on_ui_thread = true;

  std::vector<std::thread> senders;
  for (int sender = 0; sender < kThreads; ++sender) {
    senders.emplace_back([&, sender] {
      for (int job = 0; job < kJobsPerThread; ++job) {
        queue.post([&, sender, job] {
          all_on_ui_thread = all_on_ui_thread && GetCurrentThreadId() == ui_thread;
          ran.emplace_back(sender, job);
        });
      }
    });
  }
  ASSERT_TRUE(pump_until([&] { return ran.size() == kThreads * kJobsPerThread; }));
  for (auto& sender : senders)
    sender.join();

  EXPECT_TRUE(all_on_ui_thread);
  std::map<int, int> next;
  for (const auto& [sender, job] : ran) {
    ASSERT_EQ(job, next[sender]) << "thread " << sender << " out of order";
    ++next[sender];
  }
}

// A job that posts another (a slow command's answer that leads to an event) runs it after the
// jobs already waiting, and the queue keeps working after a quiet spell.
TEST(UiQueue, JobsPostedByAJobRunAfterThoseAlreadyWaiting) {
  UiQueue queue;
  ASSERT_TRUE(queue.ready());
  std::vector<int> ran;
  queue.post([&] {
    ran.push_back(1);
    queue.post([&] { ran.push_back(3); });
  });
  queue.post([&] { ran.push_back(2); });
  ASSERT_TRUE(pump_until([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  std::thread([&] { queue.post([&] { ran.push_back(4); }); }).join();
  ASSERT_TRUE(pump_until([&] { return ran.size() == 4; }));
}

}  // namespace
}  // namespace velto::shell::win
