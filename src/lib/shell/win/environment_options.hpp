#pragma once

#include "shell/win/com.hpp"

namespace velto::shell::win {

// The oldest WebView2 runtime with every interface the window uses: the registered scheme and
// the dropped files' paths (ICoreWebView2File) came last.
inline constexpr const wchar_t* kMinimumRuntimeVersion = L"113.0.1774.30";

// The options the window's environment is created with: the `velto` scheme registered as a
// secure scheme with a host, nothing else changed. The SDK leaves this class to its users
// (WebView2EnvironmentOptions.h builds it on WRL).
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace velto::shell::win
