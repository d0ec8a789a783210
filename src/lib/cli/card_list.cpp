/*
 * Lays out the cards as an aligned text table or as indented JSON. Both the table's cleaning of
 * control characters and its column widths rest on for_each_point, which splits UTF-8 into code
 * points and copes with malformed bytes. card_table cleans the texts first, measures them, then
 * pads; card_json takes each record as the document's writer gives it and splices the repository
 * state into that text.
 */
#include "cli/card_list.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace velto::cli {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
};

// East Asian Wide and Fullwidth blocks, and the emoji blocks terminals draw two cells wide.
constexpr std::array<Range, 15> kWide = {{{0x1100, 0x115F},
                                          {0x2E80, 0x303E},
                                          {0x3041, 0x33FF},
                                          {0x3400, 0x4DBF},
                                          {0x4E00, 0x9FFF},
                                          {0xA000, 0xA4CF},
                                          {0xAC00, 0xD7A3},
                                          {0xF900, 0xFAFF},
                                          {0xFE30, 0xFE4F},
                                          {0xFF00, 0xFF60},
                                          {0xFFE0, 0xFFE6},
                                          {0x1F300, 0x1F64F},
                                          {0x1F680, 0x1F6FF},
                                          {0x1F900, 0x1F9FF},
                                          {0x20000, 0x3FFFD}}};

// Combining marks, zero-width spaces and joiners, variation selectors: drawn on the cell before.
constexpr std::array<Range, 5> kZeroWidth = {
    {{0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}}};

// Tests every range in turn, so the tables need no particular order.
template <std::size_t N>
bool in(const std::array<Range, N>& ranges, char32_t point) {
  return std::any_of(ranges.begin(), ranges.end(), [point](const Range& range) {
    return point >= range.first && point <= range.last;
  });
}

// Calls `each(point, bytes)` for every code point; a byte that starts no well-formed sequence
// counts as a point of its own.
template <class Each>
void for_each_point(std::string_view text, Each each) {
  // Each round consumes at least one byte, so the loop ends on any input, malformed or not.
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The high bits of the first byte give the sequence length. A stray continuation byte (0x80 to
    // 0xBF) fits no pattern and counts as length 1.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 1;
    // The mask keeps the lead byte's payload bits. For E4 B8 AD the length is 3 and the mask 0x0F,
    // so point goes 0x4, 0x138, 0x4E2D.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t used = 1;
    while (used < length && at + used < text.size() &&
           (static_cast<unsigned char>(text[at + used]) & 0xC0) == 0x80) {
      point = (point << 6) | (static_cast<unsigned char>(text[at + used]) & 0x3F);
      ++used;
    }
    // A sequence cut short gives only its lead byte as a point; the bytes after it are examined
    // afresh in the next rounds.
    if (used < length) {
      point = lead;
      used = 1;
    }
    each(point, text.substr(at, used));
    at += used;
  }
}

std::string printable(std::string_view text) {
  std::string shown;
  for_each_point(text, [&](char32_t point, std::string_view bytes) {
    // Covers the C0 controls, DEL and the C1 controls. A control encoded in two bytes, such as C2
    // 9B, becomes a single "?".
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (control) {
      shown += '?';
    } else {
      shown += bytes;
    }
  });
  return shown;
}

std::string category_name(const AppConfig& config, const Project& project) {
  if (!project.category_id) return "-";
  const auto found = std::find_if(
      config.categories.begin(), config.categories.end(),
      [&](const ProjectCategory& category) { return category.id == *project.category_id; });
  // A card may still carry the id of a category that is gone; it shows as having none.
  return found == config.categories.end() ? "-" : found->name;
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for_each_point(text, [&](char32_t point, std::string_view) {
    // An "e" followed by the combining accent U+0301 thus takes one cell, not two.
    if (in(kZeroWidth, point)) return;
    width += in(kWide, point) ? 2 : 1;
  });
  return width;
}

std::string card_table(const AppConfig& config) {
  using Row = std::array<std::string, 4>;
  std::vector<Row> rows;
  std::array<std::size_t, 3> widths{};  // the last column is not padded
  for (const Project& project : config.projects) {
    // Cleaned before measuring, so the widths are those of the text really printed.
    Row row = {printable(project.id), printable(project.title),
               printable(category_name(config, project)), printable(project.path)};
    for (std::size_t column = 0; column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], display_width(row[column]));
    }
    rows.push_back(std::move(row));
  }
  std::string table;
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      table += row[column];
      // The width is the column's maximum, so the subtraction cannot go below zero. In a column 6
      // cells wide, a two-character CJK entry takes 4 and gets 6 - 4 + 2 = 4 spaces.
      table.append(widths[column] - display_width(row[column]) + 2, ' ');
    }
    table += row.back();
    table += '\n';
  }
  return table;
}

namespace {

// Every line but the first moved right by one level of the file's layout.
std::string indented_one_level(const std::string& text) {
  // JSON escapes line breaks inside strings, so each one met here belongs to the layout and no
  // value is changed.
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

}  // namespace

std::string card_json(const AppConfig& config,
                      const std::map<std::string, nlohmann::json>& repository_states) {
  if (repository_states.empty()) {
    return json::to_text(config.projects, json::Writer::Layout::Indented) + "\n";
  }
  // The records as the file writes them, each with its repository spliced in before the close.
  std::string text = "[";
  for (std::size_t i = 0; i < config.projects.size(); ++i) {
    const Project& project = config.projects[i];
    std::string record = json::to_text(project, json::Writer::Layout::Indented);
    // A card without a state keeps its record as written, with no repository member at all.
    if (const auto state = repository_states.find(project.path); state != repository_states.end()) {
      // The last brace is the record's own. It goes together with the white space before it, so
      // that the comma lands right behind the last member.
      record.erase(record.rfind('}'));
      while (!record.empty() && (record.back() == '\n' || record.back() == ' '))
        record.pop_back();
      // The state's inner lines move in one level here, and once more with the whole record when
      // it joins the array.
      record +=
          ",\n  \"repository\": " + indented_one_level(json::write_indented(state->second)) + "\n}";
    }
    text += (i == 0 ? "\n  " : ",\n  ") + indented_one_level(record);
  }
  // Without cards the result is "[]" on one line.
  text += config.projects.empty() ? "]\n" : "\n]\n";
  return text;
}

}  // namespace velto::cli
