// How `velto run` and `velto open` find the card the user named: by id, by title in any case, or
// by folder in any of the ways a shell user writes one (POSIX folders here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/card_lookup.hpp"

namespace velto::cli {
namespace {

Project card(std::string id, std::string title, std::string path) {
  Project project;
  project.id = std::move(id);
  project.title = std::move(title);
  project.path = std::move(path);
  return project;
}

const std::vector<Project> kCards = {
    card("p1", "Web", "/home/me/web"),     card("p2", "API", "/home/me/api/"),
    card("p3", "Docs", "~/docs"),          card("p4", "Twin", "/srv/twin-a"),
    card("p5", "twin", "/srv/twin-b"),     card("p6", "p2", "/srv/named-like-an-id"),
    card("p7", "Ünïcode", "/srv/unicode"),
};

TEST(CardLookup, NamesOneCardByIdTitleOrFolder) {
  const FolderContext context{"/home/me/web", "/home/me"};
  const struct {
    std::string card;
    std::string id;
  } cases[] = {
      {"p1", "p1"},
      {"web", "p1"},
      {"wEB", "p1"},
      {"Ünïcode", "p7"},
      {"/home/me/web", "p1"},
      {"/home/me/web/", "p1"},
      {"/home/me/web//", "p1"},
      {"/home/me/./web", "p1"},
      {"/home/me/web/sub/..", "p1"},
      {".", "p1"},
      {"./", "p1"},
      {"../api", "p2"},
      {"/home/me/api", "p2"},
      {"~/web", "p1"},
      {"~/docs/", "p3"},
      {"/home/me/docs", "p3"},
      {"/srv/twin-a", "p4"},
  };
  for (const auto& c : cases) {
    const auto found = find_card(kCards, c.card, context);
    ASSERT_TRUE(found.ok()) << c.card << ": " << found.error();
    EXPECT_EQ(found.value()->id, c.id) << c.card;
  }
}

TEST(CardLookup, NamesWhatWasLookedForOrEveryCardThatMatches) {
  const FolderContext context{"/home/me/web", "/home/me"};
  const struct {
    std::string card;
    std::string error;
  } cases[] = {
      {"We", R"(no card has the id or title "We" or the folder /home/me/web/We)"},
      {"/srv", R"(no card has the id or title "/srv" or the folder /srv)"},
      // Only ASCII letters fold: other letters must be typed as stored.
      {"üNÏCODE", R"(no card has the id or title "üNÏCODE" or the folder /home/me/web/üNÏCODE)"},
      // An empty argument is not the current folder.
      {"", R"(no card has the id or title "")"},
      {"TWIN", "\"TWIN\" matches 2 cards:\n  p4  Twin\n  p5  twin"},
      // An id and another card's title are both names for a card.
      {"p2", "\"p2\" matches 2 cards:\n  p2  API\n  p6  p2"},
  };
  for (const auto& c : cases) {
    const auto found = find_card(kCards, c.card, context);
    ASSERT_FALSE(found.ok()) << c.card;
    EXPECT_EQ(found.error(), c.error);
  }
}

TEST(CardLookup, WithoutAHomeATildeIsAnOrdinaryName) {
  const auto found = find_card(kCards, "~/web", FolderContext{"/tmp", std::nullopt});
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), R"(no card has the id or title "~/web" or the folder /tmp/~/web)");
}

}  // namespace
}  // namespace velto::cli
