#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velto::assets {

// One file of the built web interface, stored zlib-compressed inside the program.
struct EmbeddedAsset {
  std::string_view path;  // relative to the interface's root, e.g. "index.html", "assets/x.js"
  std::span<const unsigned char> compressed;
  std::size_t size;  // length of the original file
};

// Every embedded file, ascending by path. Defined by the source the build generates from the
// interface's dist folder.
std::span<const EmbeddedAsset> ui_asset_table();

// The file at exactly this path, or nullptr.
const EmbeddedAsset* find_ui_asset(std::string_view path);

// The file the shell answers a request path with: leading slashes, a query and a fragment are
// ignored, and an empty or unknown path gets index.html, so the page's own routes still load.
const EmbeddedAsset& ui_asset_for_request(std::string_view request_path);

// The original bytes of a file.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// The MIME type to serve a file with, from its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace velto::assets
