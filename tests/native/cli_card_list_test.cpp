// What `velto list` prints: columns that line up in a terminal whatever the script of the
// titles, one line per card whatever they contain, and the records scripts read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/card_list.hpp"

namespace velto::cli {
namespace {

AppConfig small_document() {
  AppConfig config;
  config.categories = {{"c1", "工作"}, {"c2", "Side"}};
  Project web;
  web.id = "p1";
  web.title = "网站";
  web.path = "/home/me/网站";
  web.category_id = "c1";
  web.presets = {{"a", "Dev", "npm run dev"}};
  web.default_preset_id = "a";
  Project tool;
  tool.id = "project-2";
  tool.title = "tool\n\x1b[31mred";
  tool.path = "/srv/tool";
  tool.category_id = "removed";
  Project bare;
  bare.id = "p3";
  bare.title = "Ab";
  bare.path = "~/ab";
  bare.category_id = "c2";
  config.projects = {web, tool, bare};
  return config;
}

TEST(CardList, ColumnsLineUpByTheCellsTheTextTakes) {
  EXPECT_EQ(card_table(small_document()),
            "p1         网站           工作  /home/me/网站\n"
            "project-2  tool??[31mred  -     /srv/tool\n"
            "p3         Ab             Side  ~/ab\n");
  EXPECT_EQ(card_table(AppConfig{}), "");
}

TEST(CardList, DisplayWidthCountsTerminalCells) {
  const struct {
    std::string text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"网站", 4},
      {"ｗｉｄｅ", 8},
      {"e\u0301", 1},
      {"한국어", 6},
      {"\xF0\x9F\x9A\x80", 2},
      {"\xFF"
       "a",
       2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_width(c.text), c.width) << c.text;
  }
}

TEST(CardList, JsonIsTheStoredRecords) {
  const AppConfig config = small_document();
  const std::string text = card_json(config);
  ASSERT_TRUE(text.ends_with("]\n"));
  const nlohmann::json cards = nlohmann::json::parse(text);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0]["title"], "网站");
  EXPECT_EQ(cards[0]["presets"][0]["name"], "Dev");
  EXPECT_EQ(cards[1]["title"], "tool\n\x1b[31mred");
  EXPECT_EQ(cards[2]["categoryId"], "c2");
  // The layout the bash completion reads line by line.
  EXPECT_NE(text.find("\n    \"title\": \"网站\",\n"), std::string::npos);
  EXPECT_NE(text.find("\n        \"name\": \"Dev\",\n"), std::string::npos);
}

TEST(CardList, JsonGivesRepositoriesTheirStateInTheSameLayout) {
  const AppConfig config = small_document();
  // The records are spliced by hand; with no card a repository, the text must be the file's.
  EXPECT_EQ(card_json(config, {{"/nowhere", nlohmann::json{{"error", "x"}}}}), card_json(config));
  const nlohmann::json state = {{"branch", "main"}, {"changed", 3}, {"ahead", nullptr}};
  const std::string text = card_json(config, {{config.projects[1].path, state}});
  const nlohmann::json cards = nlohmann::json::parse(text);
  EXPECT_FALSE(cards[0].contains("repository"));
  EXPECT_EQ(cards[1]["repository"], state);
  EXPECT_EQ(cards[1]["title"], "tool\n\x1b[31mred");
  EXPECT_NE(text.find("\n    \"repository\": {\n      \"ahead\": null,\n"), std::string::npos)
      << text;
  EXPECT_EQ(card_json(AppConfig{}, {{"/x", state}}), card_json(AppConfig{}));
}

}  // namespace
}  // namespace velto::cli
