// A save from the window must keep whatever others wrote since the window loaded, and take
// exactly what the window changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/document_merge.hpp"

namespace velto {
namespace {

Project card(const std::string& id, const std::string& title = "") {
  Project project;
  project.id = id;
  project.title = title.empty() ? id : title;
  project.path = "/src/" + id;
  return project;
}

std::string ids_and_titles(const std::vector<Project>& projects) {
  std::string text;
  for (const Project& project : projects) {
    text += (text.empty() ? "" : " ") + project.id;
    if (project.title != project.id) text += "=" + project.title;
  }
  return text;
}

AppConfig with_cards(std::vector<Project> projects) {
  AppConfig config;
  config.projects = std::move(projects);
  return config;
}

using Edit = std::function<void(AppConfig&)>;

Edit retitle(std::size_t at, const std::string& title) {
  return [=](AppConfig& config) { config.projects[at].title = title; };
}
Edit erase(std::size_t at) {
  return [=](AppConfig& config) {
    config.projects.erase(config.projects.begin() + static_cast<std::ptrdiff_t>(at));
  };
}
Edit insert(std::size_t at, const std::string& id) {
  return [=](AppConfig& config) {
    config.projects.insert(config.projects.begin() + static_cast<std::ptrdiff_t>(at), card(id));
  };
}
Edit move_to_front(std::size_t at) {
  return [=](AppConfig& config) {
    Project moved = config.projects[at];
    config.projects.erase(config.projects.begin() + static_cast<std::ptrdiff_t>(at));
    config.projects.insert(config.projects.begin(), moved);
  };
}
Edit nothing() {
  return [](AppConfig&) {};
}

struct MergeCase {
  const char* label;
  Edit page;
  Edit file;
  const char* cards;  // ids in order, "=title" where a title changed
};

// The base holds cards a b c; the page and the file each edit it their own way.
TEST(DocumentMerge, CardsFollowWhoChangedThem) {
  const std::vector<MergeCase> cases = {
      {"nothing changed", nothing(), nothing(), "a b c"},
      {"the page's edit", retitle(1, "B"), nothing(), "a b=B c"},
      {"the file's edit survives a page that left the card alone", nothing(), retitle(1, "F"),
       "a b=F c"},
      {"edits of different cards both stay", retitle(0, "A"), retitle(2, "F"), "a=A b c=F"},
      {"both edited one card: the page's", retitle(1, "B"), retitle(1, "F"), "a b=B c"},
      {"a card only the file added follows its predecessor", nothing(), insert(2, "x"), "a b x c"},
      {"two cards the file added in a row keep their order", nothing(),
       [](AppConfig& config) {
         insert(0, "x")(config);
         insert(1, "y")(config);
       },
       "x y a b c"},
      {"the file's addition at its place in the page's new order", move_to_front(2), insert(2, "x"),
       "c a b x"},
      {"the page added one and the file another", insert(3, "p"), insert(0, "x"), "x a b c p"},
      {"the page deleted a card the file changed: deleted", erase(1), retitle(1, "F"), "a c"},
      {"the file deleted a card the page changed: changed", retitle(1, "B"), erase(1), "a b=B c"},
      {"the file deleted a card the page left alone: deleted", nothing(), erase(1), "a c"},
      {"the page deleted one, the file another", erase(0), erase(2), "b"},
      {"order is the page's", move_to_front(2), retitle(0, "F"), "c a=F b"},
  };
  const AppConfig base = with_cards({card("a"), card("b"), card("c")});
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.label);
    AppConfig page = base;
    c.page(page);
    AppConfig file = base;
    c.file(file);
    EXPECT_EQ(ids_and_titles(merge_documents(base, page, file).projects), c.cards);
  }
}

// A launch stamps the card in the file while the window edits it: neither is lost, and a stamp
// alone is not an edit that would bring back an older card.
TEST(DocumentMerge, LaunchStampsAreTheLaterOfTheTwo) {
  Project stamped = card("a");
  stamped.last_opened_at = 100;
  const AppConfig base = with_cards({stamped});

  AppConfig page = base;
  page.projects[0].title = "Page";
  AppConfig file = base;
  file.projects[0].last_opened_at = 200;
  Project merged = merge_documents(base, page, file).projects.at(0);
  EXPECT_EQ(merged.title, "Page");
  EXPECT_EQ(merged.last_opened_at, 200);

  // The page held a newer stamp of its own (it launched the card) and edited nothing; the file
  // has an agent's new title.
  page = base;
  page.projects[0].last_opened_at = 300;
  file = base;
  file.projects[0].title = "Agent";
  merged = merge_documents(base, page, file).projects.at(0);
  EXPECT_EQ(merged.title, "Agent");
  EXPECT_EQ(merged.last_opened_at, 300);
}

TEST(DocumentMerge, OtherRecordsAndSettingsFollowWhoChangedThem) {
  AppConfig base;
  base.editors = {{"code", "Code", "code", {"{path}"}}};
  base.default_editor_id = "code";
  AppConfig page = base;
  page.categories.push_back({"page-category", "Page"});
  page.appearance.color_mode = "dark";
  page.terminals.erase(page.terminals.begin());
  AppConfig file = base;
  file.editors.push_back({"zed", "Zed", "zed", {"{path}"}});
  file.default_editor_id = "zed";
  file.appearance.language = "en";
  file.mcp.allow_agent_launch = true;

  const AppConfig merged = merge_documents(base, page, file);
  EXPECT_EQ(merged.categories, page.categories);
  EXPECT_EQ(merged.terminals, page.terminals);
  EXPECT_EQ(merged.editors, file.editors);
  EXPECT_EQ(merged.default_editor_id, "zed");
  EXPECT_EQ(merged.appearance.color_mode, "dark");
  EXPECT_EQ(merged.appearance.language, "en");
  EXPECT_TRUE(merged.mcp.allow_agent_launch);
  EXPECT_EQ(merged.appearance.theme_color, base.appearance.theme_color);
}

}  // namespace
}  // namespace velto
