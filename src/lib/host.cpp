/*
 * Places a windowless host's configuration in a folder named after the application identifier.
 */
#include "host.hpp"

namespace velto {

Result<std::filesystem::path> WindowlessHost::config_folder() const {
  auto root = user_config_root();
  if (!root) return root.failure();
  return root.value() / std::string(kApplicationIdentifier);
}

}  // namespace velto
