/*
 * Checks the interface files built into the program: that they decompress, that the index page
 * finds what it refers to, and how requests and extensions map to files and types. Most tests read
 * the real table, through ui_asset_table or find_ui_asset, so they depend on what the interface
 * build produced. find_ui_asset returns null for an unknown path, whereas ui_asset_for_request
 * falls back to the index page. inflate is the shared step from a table entry to its text.
 */
#include "assets/ui_assets.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace velto::assets {
namespace {

// A failure is recorded without stopping the test, and the caller goes on with an empty string.
// error() is read only when decompression failed.
std::string inflate(const EmbeddedAsset& asset) {
  auto bytes = decompress_asset(asset);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error());
  return bytes.ok() ? bytes.value() : std::string();
}

TEST(UiAssets, IndexPageIsEmbeddedAndDecompresses) {
  const EmbeddedAsset* index = find_ui_asset("index.html");
  ASSERT_NE(index, nullptr);
  const std::string page = inflate(*index);
  EXPECT_EQ(page.size(), index->size);
  EXPECT_NE(page.find("<title>Velto</title>"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(UiAssets, EveryFileDecompressesToItsSizeAndPathsAreSortedAndUnique) {
  const auto table = ui_asset_table();
  ASSERT_FALSE(table.empty());
  for (std::size_t index = 0; index < table.size(); ++index) {
    SCOPED_TRACE(std::string(table[index].path));
    // Strictly less covers both rules at once: two equal neighbours fail just as two in the wrong
    // order do.
    if (index > 0) {
      EXPECT_LT(table[index - 1].path, table[index].path);
    }
    EXPECT_FALSE(table[index].path.starts_with('.'));
    EXPECT_EQ(inflate(table[index]).size(), table[index].size);
  }
}

// The page is served under the shell's own scheme with no network: everything index.html
// refers to must be embedded, by a path relative to the page.
TEST(UiAssets, EverythingTheIndexPageLoadsIsEmbedded) {
  const std::string page = inflate(*find_ui_asset("index.html"));
  // Group 1 is the text between the quotes, so `src="./assets/a.js"` gives `./assets/a.js`; only
  // double-quoted attributes are seen.
  const std::regex reference(R"#((?:src|href)="([^"]+)")#");
  // Counted because a pattern that matched nothing would skip the loop and let the test pass
  // without checking a single file.
  int references = 0;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), reference);
       match != std::sregex_iterator(); ++match) {
    const std::string target = (*match)[1];
    SCOPED_TRACE(target);
    ASSERT_TRUE(target.starts_with("./")) << "absolute or external reference";
    // Table paths have no leading `./`, so the first two characters are cut: `./assets/a.js` is
    // looked up as `assets/a.js`.
    EXPECT_NE(find_ui_asset(target.substr(2)), nullptr);
    ++references;
  }
  EXPECT_GE(references, 2);  // at least the script and the style sheet
}

TEST(UiAssets, ShipsTheFiveGeistSubsets) {
  std::set<std::string> subsets;
  // The group takes what stands between `geist-` and `-wght-normal-`, so
  // `assets/geist-latin-ext-wght-normal-x1.woff2` gives `latin-ext`.
  const std::regex font(R"(assets/geist-([a-z-]+)-wght-normal-[^/]+\.woff2)");
  for (const EmbeddedAsset& asset : ui_asset_table()) {
    std::smatch match;
    const std::string path(asset.path);
    if (std::regex_match(path, match, font)) subsets.insert(match[1]);
  }
  // Comparing whole sets makes an additional subset fail as well as a missing one.
  EXPECT_EQ(subsets, (std::set<std::string>{"cyrillic", "cyrillic-ext", "latin", "latin-ext",
                                            "vietnamese"}));
}

TEST(UiAssets, RequestsForUnknownPathsGetTheIndexPage) {
  const auto table = ui_asset_table();
  // The script's path comes from the table, so the test holds whatever name the build gave it;
  // with several scripts the last one is used.
  const EmbeddedAsset* script = nullptr;
  for (const EmbeddedAsset& asset : table) {
    if (asset.path.ends_with(".js")) script = &asset;
  }
  ASSERT_NE(script, nullptr);
  const std::string script_path(script->path);

  struct Case {
    std::string request;
    std::string_view expected;
  };
  // Leading slashes, the query and the fragment do not count in the lookup. A missing script gets
  // the index page at this level; answer_ui_request is what turns it into a 404.
  for (const Case& c : std::initializer_list<Case>{
           {"", "index.html"},
           {"/", "index.html"},
           {"/index.html", "index.html"},
           {"/" + script_path, script->path},
           {"/" + script_path + "?v=2#top", script->path},
           {"//" + script_path, script->path},
           {"/settings/general", "index.html"},
           {"/assets/missing.js", "index.html"},
           {"/.vite/manifest.json", "index.html"},
       }) {
    EXPECT_EQ(ui_asset_for_request(c.request).path, c.expected) << c.request;
  }
}

TEST(UiAssets, ContentTypesFollowTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  // These paths need not be embedded, since the type follows from the extension alone; an unknown
  // one such as `.bin` gets the general binary type.
  for (const Case& c : std::initializer_list<Case>{
           {"index.html", "text/html; charset=utf-8"},
           {"assets/index-1.js", "text/javascript; charset=utf-8"},
           {"assets/index-1.css", "text/css; charset=utf-8"},
           {"assets/geist.woff2", "font/woff2"},
           {"assets/logo.svg", "image/svg+xml"},
           {"assets/data.bin", "application/octet-stream"},
       }) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

TEST(UiAssets, DamagedDataIsReportedNotReturned) {
  const EmbeddedAsset& index = *find_ui_asset("index.html");
  // Keeps the compressed length and the stated size, so only the content is wrong.
  const std::string garbage(index.compressed.size(), 'x');
  const EmbeddedAsset damaged{
      index.path,
      {reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()},
      index.size};
  const auto bytes = decompress_asset(damaged);
  ASSERT_FALSE(bytes.ok());
  // The message must name the damaged file.
  EXPECT_NE(bytes.error().find("index.html"), std::string::npos);
}

}  // namespace
}  // namespace velto::assets
