/*
 * Asks the Windows shell for the user's roaming application data folder.
 */
#include <shlobj.h>
#include <windows.h>

#include "host.hpp"

namespace velto {

Result<std::filesystem::path> user_config_root() {
  PWSTR folder = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(result)) {
    // The shell's buffer must be freed after a failure too; freeing null does nothing.
    CoTaskMemFree(folder);
    return fail("无法确定用户配置文件夹: 找不到 AppData 文件夹");
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

}  // namespace velto
