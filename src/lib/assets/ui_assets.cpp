/*
 * Turns a request path into an embedded interface file, its unpacked bytes and its MIME type.
 * ui_asset_for_request trims the path and looks it up through find_ui_asset, with index.html as
 * the fallback. The asset it returns holds what the other two functions take: the compressed bytes
 * and original size for decompress_asset, the path for content_type_for.
 */
#include "assets/ui_assets.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace velto::assets {

const EmbeddedAsset* find_ui_asset(std::string_view path) {
  const auto table = ui_asset_table();
  // The binary search needs the table ascending by path. It stops at the first entry not below the
  // wanted path, which may be a neighbour or the end, hence the equality check.
  const auto found = std::lower_bound(
      table.begin(), table.end(), path,
      [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
  return found != table.end() && found->path == path ? &*found : nullptr;
}

const EmbeddedAsset& ui_asset_for_request(std::string_view request_path) {
  // "/assets/x.js?v=2" becomes "assets/x.js", and "/" becomes empty, which matches no file.
  const auto end = request_path.find_first_of("?#");
  if (end != std::string_view::npos) request_path = request_path.substr(0, end);
  while (request_path.starts_with('/'))
    request_path.remove_prefix(1);
  if (const EmbeddedAsset* asset = find_ui_asset(request_path)) return *asset;
  // The generator refuses a dist folder without index.html, so this lookup always succeeds.
  return *find_ui_asset("index.html");
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string bytes(asset.size, '\0');
  uLongf length = static_cast<uLongf>(bytes.size());
  const int status =
      uncompress(reinterpret_cast<Bytef*>(bytes.data()), &length, asset.compressed.data(),
                 static_cast<uLong>(asset.compressed.size()));
  // zlib sets length to the bytes it wrote, so a stream that unpacks cleanly but too short is
  // refused as well.
  if (status != Z_OK || length != asset.size) {
    return fail("embedded file " + std::string(asset.path) + " is damaged: " + zError(status));
  }
  return bytes;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  // The comparison is case-sensitive: "logo.PNG" gets the fallback type.
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace velto::assets
