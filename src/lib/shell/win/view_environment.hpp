#pragma once

#include <filesystem>
#include <functional>

#include "shell/win/com.hpp"

namespace velto::shell::win {

// The WebView2 environment the window's web view runs in, on one data folder: made as the window
// opens, and made again when the view must start over (its browser process ended, or the page
// stopped responding and the user chose to start it again). Every environment on the folder is
// made with the same options, as WebView2 requires of environments that share a folder.
class ViewEnvironment {
 public:
  explicit ViewEnvironment(std::filesystem::path data_folder)
      : data_folder_(std::move(data_folder)) {}

  // Called with the new environment, or with the reason there is none; runs on this thread
  // from its message loop, inside WebView2's completion handler.
  using Created = std::function<void(HRESULT result, ICoreWebView2Environment* environment)>;
  // Starts making an environment; a failure to start is answered at once.
  HRESULT create(Created created);
  // The environment made last, if any: a test window's folder is removed once its browser
  // process has ended.
  const ComPtr<ICoreWebView2Environment>& latest() const { return latest_; }
  const std::filesystem::path& data_folder() const { return data_folder_; }

 private:
  std::filesystem::path data_folder_;
  ComPtr<ICoreWebView2Environment> latest_;
};

}  // namespace velto::shell::win
