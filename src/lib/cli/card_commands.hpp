#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "config/document.hpp"
#include "host.hpp"

namespace velto::cli {

// `velto run|open|list`: each loads the document afresh, does what the card's own control does
// and answers with an exit code: 0 on success (nothing printed), 1 with the error on `err`.

// The terminal a card's launch button runs in, chosen as the window chooses it when it reads the
// document: the terminal named by `defaultTerminalId`, else the one matching the stored
// `terminal` record, else the first. Windows offers only its two built-in terminals; elsewhere a
// document without terminals has the system terminal, after a custom `terminal` it still names.
TerminalConfig launch_terminal(const AppConfig& config);

// Runs the card's default preset, or the preset whose name is `preset` (ASCII letters in any
// case), in the launch terminal, in the card's folder as stored.
int run_card(const Host& host, std::string_view card, std::optional<std::string_view> preset,
             std::ostream& err);

// Opens the card's folder in the card's editor, else in the default editor.
int open_card(const Host& host, std::string_view card, std::ostream& err);

enum class ListFormat { Table, Json };
int list_cards(const Host& host, ListFormat format, std::ostream& out, std::ostream& err);

}  // namespace velto::cli
