#include "config/document_merge.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velto {
namespace {

template <class Record>
using RecordsById = std::map<std::string, const Record*, std::less<>>;

template <class Record>
RecordsById<Record> by_id(const std::vector<Record>& records) {
  RecordsById<Record> index;
  // A duplicate id keeps its first record, as every lookup by id in Velto finds that one.
  for (const Record& record : records)
    index.emplace(record.id, &record);
  return index;
}

template <class Record>
const Record* find(const RecordsById<Record>& index, const std::string& id) {
  const auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

// Whether two versions of a record differ in what a user edits: a card's launch stamp is noted
// by launches, never edited, so it does not count.
template <class Record>
bool same_edit(const Record& one, const Record& other) {
  return one == other;
}

template <>
bool same_edit(const Project& one, const Project& other) {
  if (one.last_opened_at == other.last_opened_at) return one == other;
  Project unstamped = other;
  unstamped.last_opened_at = one.last_opened_at;
  return one == unstamped;
}

template <class Record>
void keep_later_stamp(Record&, const Record*) {}

template <>
void keep_later_stamp(Project& merged, const Project* other) {
  if (other == nullptr || !other->last_opened_at) return;
  if (!merged.last_opened_at || *merged.last_opened_at < *other->last_opened_at) {
    merged.last_opened_at = other->last_opened_at;
  }
}

template <class Record>
std::vector<Record> merge_records(const std::vector<Record>& base, const std::vector<Record>& page,
                                  const std::vector<Record>& file) {
  const auto base_index = by_id(base);
  const auto file_index = by_id(file);
  const auto page_index = by_id(page);

  std::vector<Record> merged;
  // Ids the page has had its say on, and ids the merged list holds.
  std::set<std::string, std::less<>> placed;
  std::set<std::string, std::less<>> present;
  for (const Record& record : page) {
    if (!placed.insert(record.id).second) continue;
    const Record* before = find(base_index, record.id);
    const Record* stored = find(file_index, record.id);
    if (before != nullptr && same_edit(record, *before)) {
      // The page left it alone: the file's version, or gone when the file deleted it.
      if (stored == nullptr) continue;
      Record kept = *stored;
      keep_later_stamp(kept, &record);
      present.insert(kept.id);
      merged.push_back(std::move(kept));
    } else {
      Record edited = record;
      keep_later_stamp(edited, stored);
      present.insert(edited.id);
      merged.push_back(std::move(edited));
    }
  }

  // Records only the file has: added by someone else since the page loaded. Those the page
  // deleted stay deleted, whatever the file did to them.
  std::optional<std::string> predecessor;
  for (const Record& record : file) {
    const bool only_in_file = find(page_index, record.id) == nullptr &&
                              find(base_index, record.id) == nullptr &&
                              placed.insert(record.id).second;
    if (only_in_file) {
      auto at = merged.begin();
      if (predecessor) {
        at = std::find_if(merged.begin(), merged.end(),
                          [&](const Record& entry) { return entry.id == *predecessor; });
        at = at == merged.end() ? merged.begin() : at + 1;
      }
      merged.insert(at, record);
      present.insert(record.id);
    }
    // The next record only in the file goes after this one, where this one now stands.
    if (present.contains(record.id)) predecessor = record.id;
  }
  return merged;
}

template <class Setting>
const Setting& merge_setting(const Setting& base, const Setting& page, const Setting& file) {
  return page == base ? file : page;
}

}  // namespace

AppConfig merge_documents(const AppConfig& base, const AppConfig& page, const AppConfig& file) {
  AppConfig merged;
  merged.projects = merge_records(base.projects, page.projects, file.projects);
  merged.categories = merge_records(base.categories, page.categories, file.categories);
  merged.editors = merge_records(base.editors, page.editors, file.editors);
  merged.terminals = merge_records(base.terminals, page.terminals, file.terminals);
  merged.default_editor_id =
      merge_setting(base.default_editor_id, page.default_editor_id, file.default_editor_id);
  merged.default_terminal_id =
      merge_setting(base.default_terminal_id, page.default_terminal_id, file.default_terminal_id);
  merged.terminal = merge_setting(base.terminal, page.terminal, file.terminal);
  const AppearanceConfig& before = base.appearance;
  const AppearanceConfig& edited = page.appearance;
  const AppearanceConfig& stored = file.appearance;
  merged.appearance.theme_color =
      merge_setting(before.theme_color, edited.theme_color, stored.theme_color);
  merged.appearance.interface_font =
      merge_setting(before.interface_font, edited.interface_font, stored.interface_font);
  merged.appearance.color_mode =
      merge_setting(before.color_mode, edited.color_mode, stored.color_mode);
  merged.appearance.language = merge_setting(before.language, edited.language, stored.language);
  merged.appearance.project_order =
      merge_setting(before.project_order, edited.project_order, stored.project_order);
  merged.mcp.allow_agent_launch = merge_setting(
      base.mcp.allow_agent_launch, page.mcp.allow_agent_launch, file.mcp.allow_agent_launch);
  return merged;
}

}  // namespace velto
