#pragma once

#include "config/document.hpp"

namespace velto {

// The document a save from the window writes when the file may have changed since the window
// loaded `base`: `page` is the window's edit of `base`, `file` what the file holds now. Records
// (cards, categories, editors, terminals) are merged by id, settings one by one:
// - what the page changed (added, edited, deleted) is taken from the page;
// - everything else keeps the file's version, including records only the file has, and records
//   the file deleted that the page left alone stay deleted;
// - a record deleted on one side and changed on the other follows the page: deleted if the page
//   deleted it, the page's version if the page changed it;
// - the order is the page's; a record only the file has follows the record before it in the file;
// - a card's launch stamp (`lastOpenedAt`) is the later of the two, and a stamp alone is no edit.
AppConfig merge_documents(const AppConfig& base, const AppConfig& page, const AppConfig& file);

}  // namespace velto
