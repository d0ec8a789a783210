#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velto {

// Tells a waiting thread that something in one or more folders changed: an entry created,
// written, renamed into or out of the folder, or removed. Which entry is not said; the caller
// looks at what it cares about. Changes that happen while nobody waits are kept for the next wait.
class FolderChanges {
 public:
  enum class Wait { Changed, TimedOut, Stopped };

  static Result<std::unique_ptr<FolderChanges>> open();
  virtual ~FolderChanges() = default;

  // Adds a folder; adding one already watched does nothing.
  virtual Status watch(const std::filesystem::path& folder) = 0;
  // Blocks until a change, the timeout or stop(); a negative timeout waits without end.
  virtual Wait wait(std::chrono::milliseconds timeout) = 0;
  // Ends the current and every later wait with Stopped; may be called from any thread.
  virtual void stop() = 0;
};

}  // namespace velto
