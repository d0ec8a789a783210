/*
 * Finds velto.exe beside the running program and on PATH, and compares files by the identity their
 * volume gives them instead of by path text.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "launch/windows_command_line.hpp"
#include "mcp/program_config.hpp"
#include "support/environment.hpp"
#include "support/paths.hpp"

namespace velto::mcp {
namespace {

// The index is one 64-bit number in two halves. It is unique only within a volume, hence the
// serial number.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  // Access 0 asks for metadata only, full sharing admits files in use, and
  // FILE_FLAG_BACKUP_SEMANTICS lets directories be opened.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool read = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!read) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

}  // namespace

std::optional<std::filesystem::path> own_velto_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A path that does not fit is cut off and the buffer size returned, so only a smaller length
    // is complete. Otherwise the buffer grows from 260 to 520, 1040 and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::filesystem::path program = std::filesystem::path(path).parent_path() / L"velto.exe";
  const DWORD attributes = GetFileAttributesW(program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return program;
}

std::optional<std::filesystem::path> velto_on_path() {
  // PATH alone: an agent client searches neither Velto's folder nor the system's for it.
  const std::vector<std::string> folders =
      launch::windows_search_folders("", "", "", environment_text("PATH").value_or(""));
  for (const std::string& candidate : launch::windows_program_candidates("velto", folders)) {
    const std::filesystem::path file = path_from_utf8(candidate);
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return file;
    }
  }
  return std::nullopt;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::optional<FileIdentity> first = identity_of(a);
  // Testing first matters: two paths that cannot be opened would both give none and compare equal.
  return first && first == identity_of(b);
}

}  // namespace velto::mcp
