// The desktop search's ranking against the table of cases the window's palette is tested with,
// so that a query orders cards alike wherever it is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "search/project_ranking.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

// A case's cards as a document: each category name becomes a category of its own.
AppConfig case_document(const nlohmann::json& projects) {
  AppConfig config;
  config.categories.clear();
  for (const auto& card : projects) {
    Project project;
    project.id = card.at("id").get<std::string>();
    project.title = card.at("title").get<std::string>();
    project.path = card.at("path").get<std::string>();
    if (card.contains("category")) {
      const std::string name = card["category"].get<std::string>();
      project.category_id = "category-" + name;
      config.categories.push_back({*project.category_id, name});
    }
    for (const auto& preset : card.value("presets", nlohmann::json::array())) {
      project.presets.push_back(
          {"preset-" + std::to_string(project.presets.size()), preset.get<std::string>(), "true"});
    }
    if (card.contains("lastOpenedAt"))
      project.last_opened_at = card["lastOpenedAt"].get<std::int64_t>();
    config.projects.push_back(std::move(project));
  }
  return config;
}

TEST(ProjectRanking, FollowsTheSharedTable) {
  const auto table = nlohmann::json::parse(
      testing::read_bytes(testing::test_data_dir() / "project_ranking_cases.json"));
  ASSERT_FALSE(table.at("cases").empty());
  for (const auto& c : table["cases"]) {
    const AppConfig config = case_document(c.at("projects"));
    std::vector<std::string> found;
    for (const std::size_t index : search::rank_projects(config, c.at("query").get<std::string>()))
      found.push_back(config.projects[index].id);
    EXPECT_EQ(found, c.at("expected").get<std::vector<std::string>>()) << c.at("name");
  }
}

TEST(ProjectRanking, FolderNameIsTheLastPartOfThePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/site", "site"},
      {"/home/ann/site//", "site"},
      {"C:\\work\\app\\", "app"},
      {"relative", "relative"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(search::folder_name(path), name) << path;
}

}  // namespace
}  // namespace velto
