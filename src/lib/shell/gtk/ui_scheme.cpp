/*
 * Answers a WebKit request for the embedded interface. The URI goes through the platform-neutral
 * lookup, and the resulting status, type and body are wrapped in a GIO stream that WebKit reads. A
 * failed lookup takes the same path as a page, as an ordinary response with its own status.
 */
#include "shell/gtk/ui_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "shell/ui_request.hpp"

namespace velto::shell {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, const char* reason,
             std::string_view content_type, std::string body) {
  // The body moves to the heap because WebKit may read the stream after this function returns.
  // GBytes points into that string without copying it, and the lambda deletes it with the last
  // reference.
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
  // These drop local references only; the headers already belong to the response.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void serve_ui_request(WebKitURISchemeRequest* request, gpointer) {
  UiResponse response = answer_ui_request(webkit_uri_scheme_request_get_uri(request));
  respond(request, static_cast<guint>(response.status), std::string(response.reason).c_str(),
          response.content_type, std::move(response.body));
}

}  // namespace velto::shell
