/*
 * Starts the asynchronous creation of a WebView2 environment on the data folder and hands the
 * outcome to the caller's callback.
 */
#include "shell/win/view_environment.hpp"

#include <utility>

#include "shell/win/environment_options.hpp"

namespace velto::shell::win {

HRESULT ViewEnvironment::create(Created created) {
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this, created = std::move(created)](HRESULT result,
                                           ICoreWebView2Environment* environment) -> HRESULT {
        // Stored before the callback runs, so `latest()` already returns the new environment
        // there; a failed attempt leaves the previous one in place.
        if (SUCCEEDED(result) && environment != nullptr) {
          latest_ = ComPtr<ICoreWebView2Environment>::share(environment);
        }
        // Success without an environment becomes E_UNEXPECTED, so S_OK comes only with a non-null
        // pointer.
        created(FAILED(result)           ? result
                : environment == nullptr ? E_UNEXPECTED
                                         : S_OK,
                environment);
        return S_OK;
      });
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, data_folder_.c_str(),
                                                  make_environment_options().get(), handler.get());
}

}  // namespace velto::shell::win
