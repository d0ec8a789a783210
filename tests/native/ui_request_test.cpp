// The decisions behind the window's velto:// scheme, which the Linux and the Windows window
// share: what each request gets, with which status and type.
#include "shell/ui_request.hpp"

#include <gtest/gtest.h>

#include <string>

#include "assets/ui_assets.hpp"

namespace velto::shell {
namespace {

std::string first_script_path() {
  for (const assets::EmbeddedAsset& asset : assets::ui_asset_table()) {
    if (asset.path.starts_with("assets/") && asset.path.ends_with(".js")) {
      return std::string(asset.path);
    }
  }
  return {};
}

TEST(UiRequest, AnswersEachRequestAsThePageNeeds) {
  const std::string script = first_script_path();
  ASSERT_FALSE(script.empty());
  struct Case {
    std::string uri;
    int status;
    std::string_view type;
    bool index_page;
  };
  const Case cases[] = {
      {"velto://localhost/", 200, "text/html; charset=utf-8", true},
      {"velto://localhost", 200, "text/html; charset=utf-8", true},
      // The page's own routes load the page, with or without a query.
      {"velto://localhost/settings/appearance", 200, "text/html; charset=utf-8", true},
      {"velto://localhost/?lang=en#top", 200, "text/html; charset=utf-8", true},
      {"velto://localhost/" + script, 200, "text/javascript; charset=utf-8", false},
      {"velto://localhost/" + script + "?v=2", 200, "text/javascript; charset=utf-8", false},
      // A missing script must fail as one, not arrive as HTML.
      {"velto://localhost/assets/missing-chunk.js", 404, "text/plain; charset=utf-8", false},
      // Only the interface's own host is served.
      {"velto://example.com/", 404, "text/plain; charset=utf-8", false},
      {"velto://localhostile/", 404, "text/plain; charset=utf-8", false},
      {"https://localhost/", 404, "text/plain; charset=utf-8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const UiResponse response = answer_ui_request(c.uri);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.type);
    EXPECT_EQ(response.body.find("<div id=\"root\"></div>") != std::string::npos, c.index_page);
    if (c.status == 404) {
      EXPECT_EQ(response.body, "Not found");
    }
  }
}

}  // namespace
}  // namespace velto::shell
