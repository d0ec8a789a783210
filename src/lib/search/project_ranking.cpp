#include "search/project_ranking.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace velto::search {
namespace {

constexpr int kTitleWeight = 4;
constexpr int kFolderWeight = 3;
constexpr int kCategoryWeight = 2;
constexpr int kPresetWeight = 2;
constexpr int kPathWeight = 1;

constexpr int kPlaced = 1;
constexpr int kWordStart = 8;
constexpr int kConsecutive = 5;

// Texts reach here as checked UTF-8 (the document's reader and D-Bus both insist on it); a stray
// byte still decodes to something rather than reading past the end.
void decode_into(std::string_view text, std::u32string& points) {
  points.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    const std::size_t end = std::min(text.size(), i + length);
    for (std::size_t k = i + 1; k < end; ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    points.push_back(point);
    i = end;
  }
}

constexpr bool is_ascii_upper(char32_t c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower(char32_t c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_alnum(char32_t c) {
  return is_ascii_upper(c) || is_ascii_lower(c) || (c >= '0' && c <= '9');
}
constexpr char32_t fold(char32_t c) {
  return is_ascii_upper(c) ? c + ('a' - 'A') : c;
}
constexpr bool is_query_blank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x3000;
}

bool starts_word(const std::u32string& field, std::size_t at) {
  if (at == 0) return true;
  const char32_t before = field[at - 1];
  if (before < 0x80 && !is_ascii_alnum(before)) return true;
  return is_ascii_lower(before) && is_ascii_upper(field[at]);
}

// Buffers one ranking reuses for every field: a query scores thousands of them, and allocating
// for each was most of the time.
struct Scratch {
  std::u32string field;
  std::vector<int> best;
  std::vector<int> next;
};

bool places_in_order(const std::u32string& query, const std::u32string& field) {
  std::size_t placed = 0;
  for (std::size_t j = 0; j < field.size() && placed < query.size(); ++j) {
    if (fold(field[j]) == query[placed]) ++placed;
  }
  return placed == query.size();
}

// The best placement of the folded query's characters in order in the field, or 0 when they do
// not all appear. best[j]: the best score with the current query character placed at j.
int field_score(const std::u32string& query, std::string_view text, Scratch& scratch) {
  if (text.size() < query.size()) return 0;  // fewer bytes than characters cannot hold them
  std::u32string& field = scratch.field;
  decode_into(text, field);
  const std::size_t n = field.size();
  // Most fields fail here, before any scoring.
  if (n < query.size() || !places_in_order(query, field)) return 0;
  constexpr int kNone = -1;
  std::vector<int>& best = scratch.best;
  std::vector<int>& next = scratch.next;
  best.assign(n, kNone);
  next.assign(n, kNone);
  for (std::size_t i = 0; i < query.size(); ++i) {
    // The best score of the previous characters ending before j - 1, kept as j moves on.
    int earlier = i == 0 ? 0 : kNone;
    for (std::size_t j = 0; j < n; ++j) {
      int score = kNone;
      if (fold(field[j]) == query[i]) {
        const int bonus = kPlaced + (starts_word(field, j) ? kWordStart : 0);
        int from = earlier;
        if (i > 0 && j > 0 && best[j - 1] != kNone)
          from = std::max(from, best[j - 1] + kConsecutive);
        if (from != kNone) score = from + bonus;
      }
      next[j] = score;
      if (i > 0 && j > 0 && best[j - 1] != kNone) earlier = std::max(earlier, best[j - 1]);
    }
    std::swap(best, next);
  }
  return std::max(0, *std::max_element(best.begin(), best.end()));
}

}  // namespace

std::string_view folder_name(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\'))
    --end;
  const std::string_view trimmed = path.substr(0, end);
  const std::size_t separator = trimmed.find_last_of("/\\");
  return separator == std::string_view::npos ? trimmed : trimmed.substr(separator + 1);
}

std::vector<std::size_t> rank_projects(const AppConfig& config, std::string_view query) {
  std::u32string folded;
  std::u32string typed;
  decode_into(query, typed);
  for (const char32_t c : typed) {
    if (!is_query_blank(c)) folded.push_back(fold(c));
  }
  std::unordered_map<std::string_view, std::string_view> category_names;
  for (const ProjectCategory& category : config.categories)
    category_names.emplace(category.id, category.name);

  struct Ranked {
    std::size_t index;
    int score;
    std::optional<std::int64_t> last_opened_at;
  };
  std::vector<Ranked> ranked;
  Scratch scratch;
  // No field scores more than every character placed at a word start, next to the one before.
  const int field_ceiling = static_cast<int>(folded.size()) * (kPlaced + kWordStart + kConsecutive);
  for (std::size_t index = 0; index < config.projects.size(); ++index) {
    const Project& project = config.projects[index];
    int score = 0;
    if (!folded.empty()) {
      const auto weigh = [&](int weight, std::string_view field) {
        if (weight * field_ceiling <= score) return;
        score = std::max(score, weight * field_score(folded, field, scratch));
      };
      weigh(kTitleWeight, project.title);
      weigh(kFolderWeight, folder_name(project.path));
      if (project.category_id) {
        if (const auto name = category_names.find(*project.category_id);
            name != category_names.end()) {
          weigh(kCategoryWeight, name->second);
        }
      }
      for (const LaunchPreset& preset : project.presets)
        weigh(kPresetWeight, preset.name);
      weigh(kPathWeight, project.path);
      if (score == 0) continue;
    }
    ranked.push_back({index, score, project.last_opened_at});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.last_opened_at.has_value() != b.last_opened_at.has_value()) {
      return a.last_opened_at.has_value();
    }
    return a.last_opened_at.value_or(0) > b.last_opened_at.value_or(0);
  });
  std::vector<std::size_t> order;
  order.reserve(ranked.size());
  for (const Ranked& entry : ranked)
    order.push_back(entry.index);
  return order;
}

}  // namespace velto::search
