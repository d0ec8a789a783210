#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "config/config_file_changes.hpp"
#include "host.hpp"
#include "mcp/resources.hpp"
#include "support/result.hpp"

namespace velto::mcp {

// Watches the configuration file and tells which resources changed, whoever changed them: the
// window, an agent of this or another process, `velto invoke`, a hand edit. The values are
// compared, not the writers, so a save that changes nothing resources show is no change, and
// this process's own saves count like anyone's. A configuration folder removed and made again is
// followed: once it is back, what the file there holds is compared with what was last seen.
class ResourceWatch {
 public:
  // Called on the watch's own thread, once per settled burst of writes that changed something.
  using Listener = std::function<void(const ResourceChange&)>;

  static Result<std::unique_ptr<ResourceWatch>> start(Host& host, Listener listener);
  ~ResourceWatch();
  ResourceWatch(const ResourceWatch&) = delete;
  ResourceWatch& operator=(const ResourceWatch&) = delete;

  // Looks at the file now instead of waiting for the folder's news: after a save of this
  // process, so its own clients hear of it as soon as the answer. Safe from any thread.
  void check();

 private:
  ResourceWatch(Host& host, Listener listener, std::unique_ptr<ConfigFileChanges> changes);
  void run();

  Host& host_;
  Listener listener_;
  std::unique_ptr<ConfigFileChanges> changes_;
  std::mutex mutex_;  // one look at a time, so each change is told once
  ResourceTexts last_;
  std::thread thread_;
};

}  // namespace velto::mcp
