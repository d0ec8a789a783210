#include "shell/ui_request.hpp"

#include <utility>

#include "assets/ui_assets.hpp"

namespace velto::shell {
namespace {

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

UiResponse not_found() {
  return {404, "Not Found", kTextType, "Not found"};
}

}  // namespace

UiResponse answer_ui_request(std::string_view uri) {
  constexpr std::string_view kHost = "velto://localhost";
  if (!uri.starts_with(kUiOrigin) && uri != kHost) return not_found();
  std::string_view path = uri.substr(kHost.size());
  path = path.substr(0, path.find_first_of("?#"));
  while (path.starts_with('/'))
    path.remove_prefix(1);
  const assets::EmbeddedAsset* asset = assets::find_ui_asset(path);
  if (asset == nullptr) {
    // The page's own routes fall back to index.html, but a script or style sheet that is not
    // there must fail as such, not arrive as HTML.
    if (path.starts_with("assets/")) return not_found();
    asset = &assets::ui_asset_for_request(path);
  }
  auto bytes = assets::decompress_asset(*asset);
  if (!bytes) return {500, "Internal Server Error", kTextType, bytes.error()};
  return {200, "OK", assets::content_type_for(asset->path), std::move(bytes.value())};
}

}  // namespace velto::shell
