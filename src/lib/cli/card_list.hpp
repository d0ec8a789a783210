#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/document.hpp"

namespace velto::cli {

// One line per card: id, title, category name ("-" for none) and folder, each column padded to
// its widest entry as a terminal shows it (wide CJK characters take two cells). Control
// characters show as "?" so that every card stays on one line and nothing reaches the terminal
// as an escape sequence.
std::string card_table(const AppConfig& config);

// The cards as their records in velto.json: an array in the file's indented layout, one key per
// line, ending with a line break. A card whose folder is a repository gains a `repository`
// member after its record's own: the state `repository_states` (by path) gives for its folder.
std::string card_json(const AppConfig& config,
                      const std::map<std::string, nlohmann::json>& repository_states = {});

// The cells `text` (UTF-8) takes in a terminal.
std::size_t display_width(std::string_view text);

}  // namespace velto::cli
