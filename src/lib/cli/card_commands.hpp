#pragma once

#include <cstddef>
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

// Why a card's preset cannot be run.
enum class PresetProblem {
  NoDefault,     // no preset was named and the card's default preset id names none
  NoneNamed,     // no preset has the name
  SeveralNamed,  // more than one preset has the name
  BlankCommand,  // the preset's command is blank
};

struct PresetPick {
  const LaunchPreset* preset = nullptr;  // the preset picked; also set for BlankCommand
  std::optional<PresetProblem> problem;
  std::size_t matches = 0;  // how many presets have the name
};

// The preset a card's launch runs: the default preset, or the one whose name is `name` (ASCII
// letters in any case), as the card's own launch button and its preset menu pick it.
PresetPick pick_launch_preset(const Project& project, std::optional<std::string_view> name);

// The editor a card opens in: the card's editor when it names one, else the default editor. A
// card whose editor was removed gets none: there is no further fallback.
const EditorPreset* pick_editor(const AppConfig& config, const Project& project);

// Runs the card's default preset, or the preset whose name is `preset` (ASCII letters in any
// case), in the launch terminal, in the card's folder as stored.
int run_card(const Host& host, std::string_view card, std::optional<std::string_view> preset,
             std::ostream& err);

// Opens the card's folder in the card's editor, else in the default editor.
int open_card(const Host& host, std::string_view card, std::ostream& err);

enum class ListFormat { Table, Json };
int list_cards(const Host& host, ListFormat format, std::ostream& out, std::ostream& err);

}  // namespace velto::cli
