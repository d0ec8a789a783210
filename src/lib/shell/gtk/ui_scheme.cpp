#include "shell/gtk/ui_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "assets/ui_assets.hpp"

namespace velto::shell {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, const char* reason,
             std::string_view content_type, std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string type(content_type);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // WebKitGTK (seen with 2.50) leaves the header empty for fetch() when only the content type
  // is set; state it as a header too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void serve_ui_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with("velto://localhost/") && uri != "velto://localhost") {
    respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view path = raw_path ? raw_path : "/";
  while (path.starts_with('/'))
    path.remove_prefix(1);
  const assets::EmbeddedAsset* asset = assets::find_ui_asset(path);
  if (asset == nullptr) {
    // The page's own routes fall back to index.html, but a script or style sheet that is not
    // there must fail as such, not arrive as HTML.
    if (path.starts_with("assets/")) {
      respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
      return;
    }
    asset = &assets::ui_asset_for_request(path);
  }
  auto bytes = assets::decompress_asset(*asset);
  if (!bytes) {
    respond(request, 500, "Internal Server Error", "text/plain; charset=utf-8", bytes.error());
    return;
  }
  respond(request, 200, "OK", assets::content_type_for(asset->path), std::move(bytes.value()));
}

}  // namespace velto::shell
