#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velto {

// Tells a waiting thread that something in one or more folders changed: an entry created,
// written, renamed into or out of the folder, or removed, or the folder itself removed or moved.
// Which entry is not said; the caller looks at what it cares about. Changes that happen while
// nobody waits are kept for the next wait.
class FolderChanges {
 public:
  enum class Wait { Changed, TimedOut, Stopped };

  static Result<std::unique_ptr<FolderChanges>> open();
  virtual ~FolderChanges() = default;

  // Adds a folder, as the path names it now: adding one already watched keeps it watched, and
  // one removed and made again since it was added is watched afresh. A folder that is gone, or
  // is being removed, fails.
  virtual Status watch(const std::filesystem::path& folder) = 0;
  // Stops watching a folder, typically one that is gone, so that nothing of it (a system's
  // leftover signal, a folder moved elsewhere) wakes a wait any more. An unknown folder is fine.
  virtual void unwatch(const std::filesystem::path& folder) = 0;
  // Blocks until a change, the timeout or stop(); a negative timeout waits without end.
  virtual Wait wait(std::chrono::milliseconds timeout) = 0;
  // Ends the current and every later wait with Stopped; may be called from any thread.
  virtual void stop() = 0;
};

}  // namespace velto
