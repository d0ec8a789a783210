#include "shell/win/file_dialog.hpp"

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/win/com.hpp"

namespace velto::shell::win {
namespace {

// The filters as Windows takes them: one name and one pattern list ("*.json;*.txt") each. The
// system matches names without regard to case.
struct Filters {
  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  std::vector<COMDLG_FILTERSPEC> specs;
  // The first filter's first extension, which a typed name without one gets.
  std::wstring default_extension;
};

void read_filters(const nlohmann::json& filters, Filters& out) {
  for (const auto& filter : filters) {
    if (!filter.is_object()) continue;
    std::wstring pattern;
    for (const auto& extension : filter.value("extensions", nlohmann::json::array())) {
      if (!extension.is_string()) continue;
      if (!pattern.empty()) pattern += L';';
      pattern += L"*." + widen(extension.get<std::string>());
      if (out.default_extension.empty())
        out.default_extension = widen(extension.get<std::string>());
    }
    out.names.push_back(widen(string_member(filter, "name")));
    out.patterns.push_back(pattern.empty() ? L"*.*" : pattern);
  }
  for (std::size_t i = 0; i < out.names.size(); ++i)
    out.specs.push_back({out.names[i].c_str(), out.patterns[i].c_str()});
}

std::filesystem::path user_profile() {
  PWSTR profile = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profile))) folder = profile;
  CoTaskMemFree(profile);
  return folder;
}

// The folder the page asks the dialog to open at: "~" (or "~/…", "~\…") is the user's profile
// folder, which the page cannot know; anything else is taken as it stands.
std::wstring start_folder(const std::string& given) {
  if (given == "~") return user_profile().wstring();
  if (given.starts_with("~/") || given.starts_with("~\\")) {
    const std::filesystem::path profile = user_profile();
    if (profile.empty()) return {};
    return (profile / std::filesystem::path(widen(given.substr(2)))).make_preferred().wstring();
  }
  return widen(given);
}

// Opens the dialog at the page's folder. SetFolder rather than SetDefaultFolder: the page asks
// for that folder (the folder scan starts at the home folder every time, as on Linux), not for a
// fallback behind the folder the dialog used last. A folder that does not exist leaves the
// system's choice.
void open_at(IFileDialog& dialog, const std::string& given) {
  const std::wstring folder = start_folder(given);
  if (folder.empty()) return;
  ComPtr<IShellItem> item;
  if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(item.put())))) {
    dialog.SetFolder(item.get());
  }
}

// Used only by the window tests, which cannot answer a real dialog: under automation,
// VELTO_TEST_DIALOG_ANSWER is the chosen path, or empty for a cancelled dialog.
bool answer_from_test_stand_in(bool automation, PageReply& reply) {
  if (!automation) return false;
  const char* answer = std::getenv("VELTO_TEST_DIALOG_ANSWER");
  if (answer == nullptr) return false;
  reply.answer_json(*answer ? quoted(answer) : "null");
  return true;
}

}  // namespace

void show_file_dialog(HWND owner, bool save, const nlohmann::json& options, bool automation,
                      PageReply& reply) {
  if (answer_from_test_stand_in(automation, reply)) return;
  const auto directory_option = options.find("directory");
  const bool directory = directory_option != options.end() && *directory_option == true;

  ComPtr<IFileDialog> dialog;
  HRESULT result = save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IFileDialog, reinterpret_cast<void**>(dialog.put()))
                        : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IFileDialog, reinterpret_cast<void**>(dialog.put()));
  if (FAILED(result)) {
    reply.answer_error(hresult_text(result));
    return;
  }
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  flags |= FOS_FORCEFILESYSTEM;
  if (directory && !save) flags |= FOS_PICKFOLDERS;
  if (save) flags |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(flags);
  const std::string title = string_member(options, "title");
  if (!title.empty()) dialog->SetTitle(widen(title).c_str());
  Filters filters;
  const auto filter_list = options.find("filters");
  if (!directory && filter_list != options.end() && filter_list->is_array()) {
    read_filters(*filter_list, filters);
    if (!filters.specs.empty()) {
      dialog->SetFileTypes(static_cast<UINT>(filters.specs.size()), filters.specs.data());
    }
    // An export typed as "backup" is saved as "backup.json", which the import's filter then
    // shows; the dialog follows the file type the user picks.
    if (!filters.default_extension.empty()) {
      dialog->SetDefaultExtension(filters.default_extension.c_str());
    }
  }
  open_at(*dialog.get(), string_member(options, "startFolder"));
  if (save) {
    const std::string name = string_member(options, "defaultName");
    if (!name.empty()) dialog->SetFileName(widen(name).c_str());
  }

  result = dialog->Show(owner);
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    reply.answer_json("null");
    return;
  }
  ComPtr<IShellItem> item;
  if (SUCCEEDED(result)) result = dialog->GetResult(item.put());
  LPWSTR path = nullptr;
  if (SUCCEEDED(result)) result = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(result)) {
    reply.answer_error(hresult_text(result));
    return;
  }
  std::string chosen;
  const bool converted = narrow(path, chosen);
  CoTaskMemFree(path);
  if (converted) {
    reply.answer_json(shell::quoted(chosen));
  } else {
    reply.answer_error("所选路径的名称不是有效的 UTF-8 文本");
  }
}

}  // namespace velto::shell::win
